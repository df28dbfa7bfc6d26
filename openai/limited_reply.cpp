/*
 * Gathers a reply's body while watching its size and a single deadline. Network signals drive the
 * size checks and a timer drives the deadline; both lead to one abort path, which records the
 * first breach, drops the body and stops the reply. From then on nothing more is collected.
 */
#include "limited_reply.h"

#include <QDebug>
#include <QNetworkReply>

LimitedReply::LimitedReply(QNetworkReply *reply, int withinMs, qsizetype capBytes, QString capName)
    : QObject(reply), m_reply(reply), m_cap(capBytes), m_capName(std::move(capName))
{
    connect(reply, &QNetworkReply::metaDataChanged, this, &LimitedReply::checkAnnouncedLength);
    connect(reply, &QNetworkReply::readyRead, this, &LimitedReply::read);
    connect(reply, &QNetworkReply::finished, &m_deadline, &QTimer::stop);
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &LimitedReply::expire);
    if (!reply->isFinished())
        m_deadline.start(withinMs);
}

QString LimitedReply::breachText() const
{
    switch (m_breach) {
    case Breach::time:
        return QStringLiteral("TimeoutException: no whole answer within %1 ms").arg(m_deadline.interval());
    case Breach::size:
        return QStringLiteral("the %1 is larger than its cap of %2 bytes").arg(m_capName).arg(m_cap);
    case Breach::none:
        break;
    }
    return {};
}

// The last read may itself break the cap, so ask breach() after this call, not before.
QByteArray LimitedReply::takeBody()
{
    read();
    return std::exchange(m_body, QByteArray());
}

void LimitedReply::checkAnnouncedLength()
{
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    // Refuses an oversized answer before its body arrives. Without an announced length, read()
    // finds out by counting.
    if (length.isValid() && length.toLongLong() > m_cap)
        abortFor(Breach::size);
}

void LimitedReply::read()
{
    if (m_breach != Breach::none)
        return;
    const qint64 available = m_reply->bytesAvailable();
    // Counts before reading, so the buffer stays within the cap: with a cap of 100 and 60 held, 40
    // more pass and 41 abort.
    if (m_body.size() + available > m_cap) {
        abortFor(Breach::size);
        return;
    }
    m_body += m_reply->readAll();
}

void LimitedReply::expire()
{
    if (m_reply->isRunning())
        abortFor(Breach::time);
}

void LimitedReply::abortFor(Breach breach)
{
    if (m_breach != Breach::none)
        return;
    // Set before abort(), which emits finished() at once: handlers then already see the reason.
    m_breach = breach;
    m_body.clear();
    m_deadline.stop();
    const QString where = m_reply->url().toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
    if (breach == Breach::size)
        qWarning().noquote() << "request to" << where << "dropped:" << breachText();
    else
        qWarning().noquote() << "request to" << where << "dropped: no whole answer within" << m_deadline.interval() << "ms";
    if (m_reply->isRunning())
        m_reply->abort();
}
