/*
 * Follows one network reply and sorts what arrives into calls on the subclass. Status, data and
 * end each come by their own signal, but read() runs begin() first and finish() runs read() first,
 * so the subclass sees them in order. m_ended guards every step, because a subclass may end the
 * answer from inside a callback.
 */
#include "streamed_reply.h"

#include "request_limits.h"
#include "request_log.h"

#include <QNetworkRequest>

QNetworkReply *StreamedReply::post(QNetworkAccessManager &network, QNetworkRequest request, const QByteArray &body)
{
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setTransferTimeout(RequestLimits::current().streamSilenceMs);
    // User info and query can hold credentials, so they stay out of the log.
    qCDebug(requestLog).noquote() << "starting request to" << request.url().toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
    return network.post(request, body);
}

StreamedReply::StreamedReply(QNetworkReply *reply, CancelTokenPtr token, qsizetype errorBodyCap)
    : QObject(reply), m_reply(reply), m_token(std::move(token)), m_errorBodyCap(errorBodyCap)
{
    connect(reply, &QNetworkReply::metaDataChanged, this, &StreamedReply::begin);
    connect(reply, &QNetworkReply::readyRead, this, &StreamedReply::read);
    connect(reply, &QNetworkReply::finished, this, &StreamedReply::finish);
    // A cancel before the answer begins would be acted on once it begins; acting at once spares the
    // connection and delivers the same nothing.
    connect(m_token.get(), &CancelToken::cancelled, this, &StreamedReply::stop);
    // Queued, so that the subclass's constructor has finished before the reply is aborted.
    if (m_token->isCancelled())
        QMetaObject::invokeMethod(this, &StreamedReply::stop, Qt::QueuedConnection);
}

void StreamedReply::stop()
{
    if (!m_ended)
        endHere();
}

void StreamedReply::begin()
{
    if (m_begun || m_ended)
        return;
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Leaves m_begun unset, so the call from read() can try again.
    if (!status.isValid())
        return;
    m_begun = true;
    const int code = status.toInt();
    if (code < 200 || code >= 300)
        m_errorStatus = code;
    began(code);
}

void StreamedReply::read()
{
    begin();
    if (m_ended)
        return;
    const QByteArray bytes = m_reply->readAll();
    if (m_errorStatus) {
        // With a cap of 1000 and 900 bytes held, a piece of 300 adds 100; later pieces add
        // nothing.
        m_errorBody += bytes.first(std::min(bytes.size(), m_errorBodyCap - m_errorBody.size()));
        return;
    }
    received(bytes);
}

void StreamedReply::finish()
{
    if (m_ended)
        return;
    const QNetworkReply::NetworkError error = m_reply->error();
    // The failures of the connection itself; the others carry an HTTP answer with a body.
    if (error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied) {
        transferFailed(error);
        return;
    }
    // Takes what is still unread, and reports the status of an answer that had no body.
    read();
    if (m_ended)
        return;
    if (m_errorStatus) {
        answeredWithError(m_errorStatus, m_errorBody, m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
        return;
    }
    bodyEnded();
}

void StreamedReply::endHere()
{
    // The flag and the disconnects come before abort(), which emits finished() at once and would
    // otherwise report our own stop as a failed transfer.
    m_ended = true;
    disconnect(m_token.get(), nullptr, this, nullptr);
    QNetworkReply *reply = m_reply;
    disconnect(reply, nullptr, this, nullptr);
    if (reply->isRunning())
        reply->abort();
    // Deferred, because a signal of this reply may still be on the stack; the reader, its child,
    // goes with it.
    reply->deleteLater();
}
