// Voice input: the transcription call.
#include "api_service.h"

#include "api_failure_texts.h"
#include "app_scope.h"
#include "config/app_controller/storg/app_storg.h"
#include "core/text_error.h"
#include "feature/chat/model/service_request.h"
#include "feature/settings/model/effective_service.h"
#include "openai/bearer_key.h"
#include "openai/request_limits.h"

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
    const QPointer<AppScope> scope = m_scope;
    if (!scope)
        throw TextError(QStringLiteral("the chat has no scope"));
    const ApiFailureTexts texts = ApiFailureTexts::from(scope->langKey());
    if (!isOnline(*scope))
        throw TextError(texts.noInternetConnection);
    const EffectiveService service = EffectiveService::of(*scope);
    try {
        auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        auto *file = new QFile(path, form);
        if (!file->open(QIODevice::ReadOnly)) {
            const QString reason = file->errorString();
            delete form;
            throw TextError(QStringLiteral("cannot read the recording: ") + reason);
        }
        QHttpPart filePart;
        filePart.setHeader(QNetworkRequest::ContentDispositionHeader,
                           QStringLiteral("form-data; name=\"file\"; filename=\"%1\"").arg(QFileInfo(path).fileName()));
        filePart.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("audio/mp4"));
        filePart.setBodyDevice(file);
        form->append(filePart);
        form->append(formField(QStringLiteral("model"), service.transcriptionModel));

        QNetworkRequest request(serviceUrl(service.server, QStringLiteral("/v1/audio/transcriptions")));
        setBearerKey(request, service.apiKey);
        QNetworkReply *sent = scope->network().post(request, form);
        form->setParent(sent);
        const RequestLimits &limits = RequestLimits::current();
        const ServiceReply reply = co_await awaitServiceReply(
            sent, cancelToken, {limits.slowReplyWithinMs, limits.transcriptionBytes, QStringLiteral("transcription answer")});

        const QJsonObject data = QJsonDocument::fromJson(reply.body).object();
        if (data.contains(QStringLiteral("error"))) {
            const QString message = data.value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString();
            qDebug().noquote() << "transcription failed:" << message;
            throw TextError(message);
        }
        if (data.contains(QStringLiteral("text")))
            co_return data.value(QStringLiteral("text")).toVariant().toString();
        throw TextError(QStringLiteral("the transcription reply holds no text (status %1)").arg(reply.status));
    } catch (const std::exception &failure) {
        throw TextError(failureMessage(texts, failure, "error in audio ", FailureLog::allButSocket));
    }
}
