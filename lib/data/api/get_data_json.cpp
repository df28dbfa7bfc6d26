/*
 * Downloads one language's library document from the configured content server and turns every
 * kind of failure into a TextError whose text names the address. getJsonContent joins the
 * configured base and remotePath, waits for the reply under a time and size limit, then checks the
 * outcome in a fixed order: dropped reply, broken limit, transfer error, bad UTF-8.
 * transferFailure supplies the words for the transfer case.
 */
#include "get_data_json.h"

#include "app_scope.h"
#include "core/text_error.h"
#include "data/helper/strict_utf8.h"
#include "openai/limited_reply.h"
#include "openai/request_limits.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

namespace {

// The repository chooses its message by these words: a time-out or a missing network means
// "No internet connection", anything else "Something went wrong".
QString transferFailure(const QNetworkReply &reply)
{
    switch (reply.error()) {
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::ProxyTimeoutError:
        return QStringLiteral("TimeoutException: ") + reply.errorString();
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
        return QStringLiteral("no NetWork Connection: ") + reply.errorString();
    default:
        break;
    }
    // The attribute is valid only if an HTTP response arrived, so a 404 reads "HTTP status 404:
    // ..." while a failure below HTTP gives just Qt's text.
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid())
        return QStringLiteral("HTTP status %1: %2").arg(status.toInt()).arg(reply.errorString());
    return reply.errorString();
}

} // namespace

QString ApiDataJson::remotePath(const QString &lang)
{
    if (lang == QLatin1String("en"))
        return QStringLiteral("/web/Data/rensko.json");
    if (lang == QLatin1String("tr"))
        return QStringLiteral("/web/Data/rensko_tr.json");
    if (lang == QLatin1String("tw"))
        return QStringLiteral("/web/Data/rensko_gn.json");
    return QStringLiteral("/web/Data/rensko_ar.json");
}

// The language is taken by value because a coroutine can outlive the caller's string.
QCoro::Task<QString> ApiDataJson::getJsonContent(AppScope &scope, QString lang) const
{
    const QString base = scope.settings().contentBaseUrl;
    if (base.isEmpty())
        throw TextError(QStringLiteral("no content server is configured (servers/contentBaseUrl)"));
    const QUrl url = serviceUrl(base, remotePath(lang));
    // The reply can be destroyed during the wait; the QPointer then turns null instead of
    // dangling.
    QPointer<QNetworkReply> reply = scope.network().get(QNetworkRequest(url));
    const RequestLimits &limits = RequestLimits::current();
    auto *limited = new LimitedReply(reply, limits.replyWithinMs, limits.libraryDocumentBytes, QStringLiteral("library document"));
    co_await reply.get();
    if (!reply)
        throw TextError(QStringLiteral("the request for %1 was dropped").arg(url.toDisplayString()));
    // Deletion is deferred to the event loop, so the reply can still be read for the rest of this
    // function.
    reply->deleteLater();
    QByteArray body = limited->takeBody();
    // A broken limit is reported ahead of the reply's own error, so the message names the limit.
    if (limited->breach() != LimitedReply::Breach::none)
        throw TextError(QStringLiteral("fetching %1 failed: %2").arg(url.toDisplayString(), limited->breachText()));
    if (reply->error() != QNetworkReply::NoError)
        throw TextError(QStringLiteral("fetching %1 failed: %2").arg(url.toDisplayString(), transferFailure(*reply)));

    std::optional<QString> text = decodeUtf8Strictly(body);
    if (!text)
        throw TextError(QStringLiteral("fetching %1 failed: the body is not UTF-8 text").arg(url.toDisplayString()));
    co_return *text;
}
