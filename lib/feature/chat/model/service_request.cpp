/*
 * Waits for network replies, sorts their outcomes into ServiceFailure kinds and turns failures
 * into messages for the user. awaitServiceReply() throws, and failureMessage() takes the caught
 * exception and relies on its kind and status to choose the text. The rest are small helpers for
 * checking the connection and building forms.
 */
#include "service_request.h"

#include "app_scope.h"
#include "core/text_error.h"
#include "feature/chat/model/api_failure_texts.h"
#include "openai/limited_reply.h"
#include "platform/connectivity.h"
#include "platform/plugin_registry.h"

#include <QCoroNetworkReply>
#include <QDebug>
#include <QPointer>
#include <memory>

namespace {

bool isSocketError(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        return false;
    default:
        // Qt numbers connection and proxy errors below ContentAccessDenied and HTTP content errors
        // from there on, so a 404 is no socket error. The cases above lie in the lower range too
        // but do not mean a lost connection.
        return error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
    }
}

} // namespace

QCoro::Task<ServiceReply> awaitServiceReply(QNetworkReply *rawReply, CancelTokenPtr token, ReplyLimit limit)
{
    // The reply is released through deleteLater() on every way out, the throws included.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(rawReply, [](QNetworkReply *r) { r->deleteLater(); });
    auto *limited = new LimitedReply(reply.get(), limit.withinMs, limit.capBytes, limit.capName);
    bool cancelled = false;
    if (token) {
        // The connection below only hears a cancellation that is still to come, so an earlier one
        // is handled here.
        if (token->isCancelled()) {
            cancelled = true;
            reply->abort();
        } else {
            QObject::connect(token.get(), &CancelToken::cancelled, reply.get(), [&cancelled, r = reply.get()] {
                cancelled = true;
                r->abort();
            });
        }
    }
    if (!reply->isFinished())
        co_await qCoro(reply.get()).waitForFinished();
    // The handler writes to a local variable of this coroutine, so it must be gone before the
    // coroutine ends.
    if (token)
        QObject::disconnect(token.get(), nullptr, reply.get(), nullptr);

    QByteArray body = limited->takeBody();
    const QNetworkReply::NetworkError error = reply->error();
    // Cancelling aborts the reply and so leaves a network error behind too. The causes known here
    // are therefore tested before the error code, and the user's cancellation wins over a broken
    // limit.
    if (cancelled)
        throw ServiceFailure(ServiceFailure::Kind::cancelled, QStringLiteral("Request Cancelled"));
    if (limited->breach() == LimitedReply::Breach::time)
        throw ServiceFailure(ServiceFailure::Kind::timeout, limited->breachText());
    if (limited->breach() == LimitedReply::Breach::size)
        throw ServiceFailure(ServiceFailure::Kind::other, limited->breachText());
    // With cancellation and limits ruled out, an aborted transfer counts as a timeout.
    if (error == QNetworkReply::OperationCanceledError)
        throw ServiceFailure(ServiceFailure::Kind::timeout, QStringLiteral("TimeoutException: ") + reply->errorString());
    if (isSocketError(error))
        throw ServiceFailure(ServiceFailure::Kind::socket, QStringLiteral("SocketException: ") + reply->errorString());
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A missing status attribute converts to 0, meaning that no HTTP answer arrived.
    if (status == 0)
        throw ServiceFailure(ServiceFailure::Kind::other, reply->errorString());
    if (ApiFailureTexts::hasTextFor(status))
        throw ServiceFailure(ServiceFailure::Kind::status, QStringLiteral("the service answered %1").arg(status), status);
    co_return ServiceReply{status, std::move(body)};
}

QString failureMessage(const ApiFailureTexts &texts, const std::exception &failure, const char *logPrefix,
                       FailureLog log)
{
    QString text;
    if (const auto *service = dynamic_cast<const ServiceFailure *>(&failure)) {
        // A lost connection returns before any logging, whatever `log` says.
        if (service->kind() == ServiceFailure::Kind::socket)
            return texts.noInternetConnection;
        // A failure with a status text is logged even under unexpectedOnly.
        if (const std::optional<QString> told = texts.forStatus(service->status())) {
            qDebug().noquote() << logPrefix << service->text();
            return *told;
        }
        text = service->text();
    } else if (const auto *textError = dynamic_cast<const TextError *>(&failure)) {
        text = textError->text();
    } else {
        text = QString::fromUtf8(failure.what());
    }
    const QString message = texts.forFailure(text);
    if (log == FailureLog::allButSocket || message == texts.somethingWentWrong)
        qDebug().noquote() << logPrefix << text;
    return message;
}

bool isOnline(const AppScope &scope)
{
    const Connectivity *connectivity = scope.plugins().find<Connectivity>();
    // Without a connectivity plug-in the request is allowed to go out.
    return !connectivity || connectivity->isOnline();
}

QHttpPart formField(const QString &name, const QString &value)
{
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"%1\"").arg(name));
    part.setBody(value.toUtf8());
    return part;
}
