#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

class QNetworkReply;

// Holds a plain reply to its limits: aborts it when the whole answer has not come within `withinMs`
// or when its body grows past `capBytes`, and collects the body as it comes (an error answer may drop
// its body once finished). Each breach is logged with the cap's name. A child of the reply.
class LimitedReply : public QObject {
public:
    enum class Breach { none, time, size };

    LimitedReply(QNetworkReply *reply, int withinMs, qsizetype capBytes, QString capName);

    Breach breach() const { return m_breach; }
    // Why the reply was aborted, in the words the failure texts are chosen by.
    QString breachText() const;
    // The body received so far, with whatever is still unread.
    QByteArray takeBody();

private:
    void checkAnnouncedLength();
    void read();
    void expire();
    void abortFor(Breach breach);

    QNetworkReply *m_reply;
    QTimer m_deadline;
    qsizetype m_cap;
    QString m_capName;
    QByteArray m_body;
    Breach m_breach = Breach::none;
};
