/*
 * Polls a running app every 250 ms and keeps the first problem it finds. The timer and check()
 * both go through look(), which drains the app's output into a bounded tail, so a test that reads
 * the output itself takes it away from the watch. After the first problem look() does nothing
 * more, and the message, tail and peak stay as they were then.
 */
#include "app_watch.h"

#include "app_under_test.h"

#include <QFile>

namespace {
// Enough of the app's output to hold a whole sanitizer report with its stack.
constexpr qsizetype tailBytes = 256 * 1024;
} // namespace

AppWatch::AppWatch(AppUnderTest &app, qint64 residentCapKiB) : m_app(app), m_capKiB(residentCapKiB)
{
    connect(&m_timer, &QTimer::timeout, this, &AppWatch::look);
    m_timer.start(250);
    look();
}

bool AppWatch::check()
{
    look();
    return m_problem.isEmpty();
}

qint64 AppWatch::residentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (pid <= 0 || !status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // A line "VmRSS:   123456 kB" loses its first six characters and the blanks around the
        // rest, and the part before the next space gives 123456.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

qsizetype AppWatch::sanitizerReport(const QByteArray &output)
{
    // The order of the markers decides, not their place in the output: with "runtime error:" at 10
    // and "ERROR: AddressSanitizer" at 500 the result is 500.
    for (const char *marker : {"ERROR: AddressSanitizer", "runtime error:", "ERROR: LeakSanitizer"}) {
        if (const qsizetype at = output.indexOf(marker); at >= 0)
            return at;
    }
    return -1;
}

void AppWatch::look()
{
    if (!m_problem.isEmpty())
        return;
    // The tail is searched with what came before it, so a marker split between two reads is still found.
    const QByteArray seen = m_tail + m_app.output();
    m_tail = seen.right(tailBytes);
    // Searched before the exit check, because a sanitizer may also end the app and its report says
    // more than an exit code.
    if (const qsizetype at = sanitizerReport(seen); at >= 0) {
        m_problem = QStringLiteral("sanitizer report:\n") + QString::fromLocal8Bit(seen.mid(std::max<qsizetype>(0, at - 200), tailBytes));
        return;
    }
    if (!m_app.isRunning()) {
        m_problem = QStringLiteral("the app ended (exit code %1); its last output:\n%2")
                        .arg(m_app.exitCode())
                        .arg(QString::fromLocal8Bit(m_tail.right(8192)));
        return;
    }
    // An unreadable process gives -1, which never raises the peak.
    const qint64 resident = residentKiB(m_app.processId());
    m_peakKiB = std::max(m_peakKiB, resident);
    if (resident > m_capKiB)
        m_problem = QStringLiteral("resident memory %1 MiB over the cap of %2 MiB").arg(resident / 1024).arg(m_capKiB / 1024);
}
