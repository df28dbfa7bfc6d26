/*
 * Waits for a request that its caller has already posted and sorts the outcome into a ServiceReply
 * or a ServiceFailure. The kind of failure is what FailureTable later turns into words. Callers
 * ask mayReach before posting, build forms with formField, and pass the reply to
 * throwIfErrorStatus, since awaitServiceReply itself throws for just a few statuses.
 */
#include "service_request.h"

#include "app_scope.h"
#include "core/text_error.h"
#include "feature/chat/model/failure_table.h"
#include "openai/limited_reply.h"
#include "platform/connectivity.h"
#include "platform/plugin_registry.h"
#include "platform/reachability.h"

#include <QCoroNetworkReply>
#include <QDebug>
#include <QPointer>
#include <memory>

QCoro::Task<ServiceReply> awaitServiceReply(QNetworkReply *rawReply, CancelTokenPtr token, ReplyLimit limit)
{
    // Takes ownership at once, so each way out, throws included, releases the reply. deleteLater
    // is needed because the coroutine may be resumed from inside the reply's own signal, where a
    // direct delete would destroy the sender.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(rawReply, [](QNetworkReply *r) { r->deleteLater(); });
    auto *limited = new LimitedReply(reply.get(), limit.withinMs, limit.capBytes, limit.capName);
    bool cancelled = false;
    if (token) {
        // The connection below hears only later signals, so a token cancelled beforehand has to be
        // handled here.
        if (token->isCancelled()) {
            cancelled = true;
            reply->abort();
        } else {
            // The lambda refers to a local flag; the disconnect after the wait keeps a later
            // cancel from touching it.
            QObject::connect(token.get(), &CancelToken::cancelled, reply.get(), [&cancelled, r = reply.get()] {
                cancelled = true;
                r->abort();
            });
        }
    }
    // abort() may already have finished the reply, leaving nothing to wait for.
    if (!reply->isFinished())
        co_await qCoro(reply.get()).waitForFinished();
    if (token)
        QObject::disconnect(token.get(), nullptr, reply.get(), nullptr);

    QByteArray body = limited->takeBody();
    const QNetworkReply::NetworkError error = reply->error();
    // The causes are tested from most to least specific. An aborted transfer reports
    // OperationCanceledError whoever stopped it, so the flag and the breach must be asked before
    // the error code.
    if (cancelled)
        throw ServiceFailure(ServiceFailure::Kind::cancelled, QStringLiteral("Request Cancelled"));
    if (limited->breach() == LimitedReply::Breach::time)
        throw ServiceFailure(ServiceFailure::Kind::timeout, limited->breachText());
    if (limited->breach() == LimitedReply::Breach::size)
        throw ServiceFailure(ServiceFailure::Kind::other, limited->breachText());
    if (error == QNetworkReply::OperationCanceledError)
        throw ServiceFailure(ServiceFailure::Kind::timeout, QStringLiteral("TimeoutException: ") + reply->errorString());
    if (FailureTable::nothingAnswered(error))
        throw ServiceFailure(ServiceFailure::Kind::socket, QStringLiteral("SocketException: ") + reply->errorString());
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The attribute is missing when no HTTP answer came, and toInt() then gives 0. A failed TLS
    // handshake ends here, as nothingAnswered is false for it.
    if (status == 0)
        throw ServiceFailure(ServiceFailure::Kind::other, reply->errorString());
    // These say what happened better than the body: the key was refused, or the service wants fewer requests.
    if (status == 401 || status == 403 || status == 429)
        throw ServiceFailure(ServiceFailure::Kind::status, QStringLiteral("the service answered %1").arg(status), status,
                             std::move(body));
    co_return ServiceReply{status, std::move(body)};
}

void throwIfErrorStatus(const ServiceReply &reply)
{
    // Anything outside 200 to 299 counts as an error, so a 304 throws as well.
    if (reply.status < 200 || reply.status >= 300)
        throw ServiceFailure(ServiceFailure::Kind::status, QStringLiteral("the service answered %1").arg(reply.status),
                             reply.status, reply.body);
}

bool mayReach(const AppScope &scope, const QUrl &url)
{
    return Reachability::mayReach(scope.plugins().find<Connectivity>(), url);
}

QHttpPart formField(const QString &name, const QString &value)
{
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"%1\"").arg(name));
    part.setBody(value.toUtf8());
    return part;
}
