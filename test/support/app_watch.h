#pragma once
#include <QObject>
#include <QTimer>

class AppUnderTest;

// Watches a running app from the test's event loop: its resident memory against a cap, its output for a
// sanitizer report, and whether it is still running. Checked every few hundred milliseconds while the
// test waits, so a short peak between two steps is seen too.
class AppWatch : public QObject {
    Q_OBJECT
public:
    AppWatch(AppUnderTest &app, qint64 residentCapKiB);

    // Looks once more now; false (with problem() saying why) once anything went wrong.
    bool check();
    QString problem() const { return m_problem; }
    qint64 peakResidentKiB() const { return m_peakKiB; }
    qint64 residentCapKiB() const { return m_capKiB; }
    // The app's latest output, for a failure message.
    QByteArray outputTail() const { return m_tail; }

    // The resident set of a process as /proc tells it, in KiB; -1 when unreadable.
    static qint64 residentKiB(qint64 pid);
    // Where a sanitizer report starts in `output`, or -1.
    static qsizetype sanitizerReport(const QByteArray &output);

private:
    void look();

    AppUnderTest &m_app;
    qint64 m_capKiB;
    qint64 m_peakKiB = 0;
    QByteArray m_tail;
    QString m_problem;
    QTimer m_timer;
};
