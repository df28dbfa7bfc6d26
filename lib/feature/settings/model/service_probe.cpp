/*
 * Sends one small request to a chat service, a completion or a model list, and turns whatever
 * comes back into a verdict. Both entry points take the same path: turn away an address that is
 * not http(s), send, wait in awaitProbe, then judge the status and lastly the JSON. awaitProbe
 * yields either a reply or a finished verdict, so a ServiceFailure does not reach the caller as an
 * exception. verdictForStatus serves error statuses whether they arrive thrown or returned.
 */
#include "service_probe.h"

#include "config/settings/app_settings.h"
#include "feature/chat/model/service_request.h"
#include "openai/ordered_json.h"
#include "openai/request_limits.h"
#include "openai/service_request_builder.h"
#include "openai/server_error.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

namespace {

constexpr auto probeQuestion = "Reply with the word OK.";

// Only ever called for an http(s) server (isHttp), so the builder never refuses it.
QNetworkRequest requestTo(const QString &server, const QString &path, const QString &key)
{
    return serviceRequest(serviceUrl(server.trimmed(), path), key, "the service address is not an http(s) address");
}

bool hasErrorBody(const QByteArray &body)
{
    // An object under "error" is what tells a service of the expected kind from another web
    // server. A body that is not JSON parses to a null document and fails the test, as does an
    // "error" that is plain text.
    const QJsonDocument document = QJsonDocument::fromJson(body);
    return document.isObject() && document.object().value(QLatin1String("error")).isObject();
}

// The verdict of a reply that came with an HTTP status other than success.
ProbeResult verdictForStatus(int status, const QByteArray &body)
{
    // The order matters. A refused key and a 429 are recognised even with an empty body; the
    // remaining statuses need an error object first. A 404 with an HTML page is therefore
    // notThisKind, a 404 with an error object is noSuchModel, and a 500 with one is failed.
    if (status == 401 || status == 403)
        return {ProbeVerdict::keyRefused, {}, status};
    const ServerError said = ServerError::read(status, body);
    // An account with nothing left to spend is no matter of waiting: the failure table says so.
    if (status == 429)
        return said.isQuotaExhausted() ? ProbeResult{ProbeVerdict::failed, {}, status, said.message, said.code}
                                       : ProbeResult{ProbeVerdict::tooManyRequests, {}, status};
    if (!hasErrorBody(body))
        return {ProbeVerdict::notThisKind, {}, status};
    if (status == 404)
        return {ProbeVerdict::noSuchModel, {}, status};
    return {ProbeVerdict::failed, {}, status, said.message, said.code};
}

// Waits for the reply; a failure below HTTP, a time-out or an oversized reply becomes its verdict.
QCoro::Task<std::variant<ServiceReply, ProbeResult>> awaitProbe(QNetworkReply *sent, CancelTokenPtr token)
{
    const RequestLimits &limits = RequestLimits::current();
    try {
        co_return co_await awaitServiceReply(sent, std::move(token),
                                             {limits.replyWithinMs, limits.languageAnswerBytes, QStringLiteral("service test answer")});
    } catch (const ServiceFailure &failure) {
        switch (failure.kind()) {
        case ServiceFailure::Kind::status:
            co_return verdictForStatus(failure.status(), failure.body());
        case ServiceFailure::Kind::socket:
        case ServiceFailure::Kind::timeout:
        // A cancelled wait shares the unreachable verdict, so a caller that has to tell the two
        // apart must look at its own token.
        case ServiceFailure::Kind::cancelled:
            co_return ProbeResult{ProbeVerdict::unreachable, {}, 0};
        case ServiceFailure::Kind::other:
            break;
        }
        qDebug().noquote() << "service test:" << failure.text();
        co_return ProbeResult{ProbeVerdict::notThisKind, {}, 0};
    }
}

bool isHttp(const QString &server)
{
    // Trims just as requestTo does, so the address checked is the one used. The host test turns
    // away an address with a scheme but no server name.
    const QUrl url = serviceUrl(server.trimmed(), {});
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
        && !url.host().isEmpty();
}

} // namespace

// The strings come by value because they must outlive the suspension: model is read again after
// the wait.
QCoro::Task<ProbeResult> probeService(QNetworkAccessManager &network, QString server, QString model, QString key,
                                      CancelTokenPtr token)
{
    if (!isHttp(server))
        co_return ProbeResult{ProbeVerdict::unreachable, {}, 0};
    QNetworkRequest request = requestTo(server, QStringLiteral("/v1/chat/completions"), key);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    const QByteArray message = OrderedJson::object({{"role", OrderedJson::string(QStringLiteral("user"))},
                                                    {"content", OrderedJson::string(QLatin1String(probeQuestion))}});
    const QByteArray body = OrderedJson::object({{"model", OrderedJson::string(model.trimmed())},
                                                 {"max_tokens", OrderedJson::number(5)},
                                                 {"messages", OrderedJson::array({message})}});
    const auto outcome = co_await awaitProbe(network.post(request, body), std::move(token));
    if (const auto *verdict = std::get_if<ProbeResult>(&outcome))
        co_return *verdict;
    const ServiceReply &reply = std::get<ServiceReply>(outcome);
    if (reply.status < 200 || reply.status >= 300)
        co_return verdictForStatus(reply.status, reply.body);
    // A success status is not enough: a web page served with 200 parses to an empty object, has no
    // "choices" array and ends as notThisKind.
    const QJsonObject data = QJsonDocument::fromJson(reply.body).object();
    if (!data.value(QLatin1String("choices")).isArray())
        co_return ProbeResult{ProbeVerdict::notThisKind, {}, reply.status};
    // The model named in the reply wins over the one asked for; the entered name stands in only
    // when the reply names none.
    const QString answered = data.value(QLatin1String("model")).toString();
    co_return ProbeResult{ProbeVerdict::works, answered.isEmpty() ? model.trimmed() : answered, reply.status};
}

QCoro::Task<ModelListResult> fetchModels(QNetworkAccessManager &network, QString server, QString key,
                                         CancelTokenPtr token)
{
    if (!isHttp(server))
        co_return ModelListResult{{ProbeVerdict::unreachable, {}, 0}, {}};
    const auto outcome = co_await awaitProbe(network.get(requestTo(server, QStringLiteral("/v1/models"), key)),
                                             std::move(token));
    if (const auto *verdict = std::get_if<ProbeResult>(&outcome))
        co_return ModelListResult{*verdict, {}};
    const ServiceReply &reply = std::get<ServiceReply>(outcome);
    if (reply.status < 200 || reply.status >= 300)
        co_return ModelListResult{verdictForStatus(reply.status, reply.body), {}};
    const QJsonValue data = QJsonDocument::fromJson(reply.body).object().value(QLatin1String("data"));
    if (!data.isArray())
        co_return ModelListResult{{ProbeVerdict::notThisKind, {}, reply.status}, {}};
    QStringList models;
    // Entries without a text id drop out and repeats keep their first place: ids b, a, b and a
    // blank one give b, a.
    for (const QJsonValue &entry : data.toArray()) {
        const QString id = entry.toObject().value(QLatin1String("id")).toString().trimmed();
        if (!id.isEmpty() && !models.contains(id))
            models << id;
    }
    co_return ModelListResult{{ProbeVerdict::works, {}, reply.status}, models};
}
