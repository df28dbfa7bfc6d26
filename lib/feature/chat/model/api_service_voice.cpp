// Voice input: the transcription call.
#include "api_service.h"

#include "failure_table.h"
#include "openai/openai_exceptions.h"
#include "openai/server_error.h"
#include "app_scope.h"
#include "config/app_controller/storg/app_storg.h"
#include "core/text_error.h"
#include "feature/chat/model/service_request.h"
#include "feature/settings/model/effective_service.h"
#include "openai/request_limits.h"
#include "openai/service_request_builder.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

QCoro::Task<QString> ApiService::convertAudioToText(QString path, CancelTokenPtr cancelToken)
{
    // The coroutine can outlast the service object, so the scope is copied first and only locals
    // are used after the wait.
    const QPointer<AppScope> scope = m_scope;
    if (!scope)
        throw TextError(QStringLiteral("the chat has no scope"));
    const FailureTable texts(scope->langKey());
    const EffectiveService service = EffectiveService::of(*scope);
    const QUrl url = serviceUrl(service.server, QStringLiteral("/v1/audio/transcriptions"));
    if (!mayReach(*scope, url))
        throw TextError(texts.noInternetConnection);
    try {
        QNetworkRequest request = serviceRequest(url, service.apiKey, "the transcription address is not an http(s) address");
        auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        // Ownership forms a chain: the file belongs to the form and the form, once posted, to the
        // reply. setBodyDevice takes no ownership, and the file must stay open until the upload is
        // over.
        auto *file = new QFile(path, form);
        if (!file->open(QIODevice::ReadOnly)) {
            // The reason is copied before the form is deleted, because that deletes the file too.
            const QString reason = file->errorString();
            delete form;
            throw std::runtime_error(("cannot read the recording: " + reason).toStdString());
        }
        QHttpPart filePart;
        // Only the last part of the path is sent: "/tmp/a/rec.m4a" goes out as "rec.m4a".
        filePart.setHeader(QNetworkRequest::ContentDispositionHeader,
                           QStringLiteral("form-data; name=\"file\"; filename=\"%1\"").arg(QFileInfo(path).fileName()));
        filePart.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("audio/mp4"));
        filePart.setBodyDevice(file);
        form->append(filePart);
        form->append(formField(QStringLiteral("model"), service.transcriptionModel));

        QNetworkReply *sent = scope->network().post(request, form);
        form->setParent(sent);
        const RequestLimits &limits = RequestLimits::current();
        const ServiceReply reply = co_await awaitServiceReply(
            sent, cancelToken, {limits.slowReplyWithinMs, limits.transcriptionBytes, QStringLiteral("transcription answer")});

        // Error statuses end here, so the JSON below comes from a 2xx answer.
        throwIfErrorStatus(reply);
        // A body that is not a JSON object gives an empty object, which has neither key and ends
        // in the last throw.
        const QJsonObject data = QJsonDocument::fromJson(reply.body).object();
        // A 2xx answer may still carry an error. Thrown as RequestFailedException, it lets told()
        // show the server's own words instead of somethingWentWrong.
        if (data.contains(QStringLiteral("error"))) {
            const ServerError said = ServerError::read(reply.status, reply.body);
            throw RequestFailedException(said.message, reply.status, said.code);
        }
        // The key's presence decides, not its content: {"text": ""} is a valid, empty
        // transcription.
        if (data.contains(QStringLiteral("text")))
            co_return data.value(QStringLiteral("text")).toVariant().toString();
        throw std::runtime_error("the transcription reply holds no text");
    } catch (const std::exception &failure) {
        throw TextError(texts.told(failure, "error in audio "));
    }
}
