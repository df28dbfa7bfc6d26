#include "feature/chat/model/voice_api.h"

#include "app_scope.h"
#include "config/app_controller/storg/app_storg.h"
#include "core/text_error.h"
#include "feature/chat/model/service_request.h"
#include "platform/connectivity.h"
#include "platform/plugin_registry.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

namespace {

QHttpPart formField(const QString &name, const QByteArray &value)
{
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"%1\"").arg(name));
    part.setBody(value);
    return part;
}

bool isOnline(const AppScope &scope)
{
    const auto *connectivity = scope.plugins().find<Connectivity>();
    return !connectivity || connectivity->isOnline();
}

} // namespace

QCoro::Task<QString> VoiceApi::convertAudioToText(QString path, CancelTokenPtr cancelToken)
{
    if (!isOnline(m_scope))
        throw TextError(m_scope.langKey().noInternetConnection());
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
        form->append(formField(QStringLiteral("model"), m_scope.settings().transcriptionModel.toUtf8()));

        QNetworkRequest request(serviceUrl(m_scope.settings().openAiBaseUrl, QStringLiteral("/v1/audio/transcriptions")));
        request.setRawHeader("Authorization", "Bearer " + m_scope.appStorg().getApiKey().toUtf8());
        QNetworkReply *sent = m_scope.network().post(request, form);
        form->setParent(sent);
        const ServiceReply reply = co_await awaitServiceReply(sent, cancelToken);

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
        throw TextError(failureMessage(m_scope.langKey(), failure, "error in audio ", FailureLog::allButSocket));
    }
}
