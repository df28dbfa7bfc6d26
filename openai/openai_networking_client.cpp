#include "openai_networking_client.h"

#include "openai_exceptions.h"
#include "openai_stream_parser.h"
#include "request_limits.h"
#include "request_log.h"
#include "server_error.h"
#include "service_request_builder.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <stdexcept>

namespace {

// True for failures of the connection itself; the others carry an HTTP answer with a body.
bool isTransportFailure(QNetworkReply::NetworkError error)
{
    return error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

// Reads one streamed answer. A child of its reply, so it goes when the reply goes.
class StreamTransfer : public QObject {
public:
    StreamTransfer(QNetworkReply *reply, CancelTokenPtr stop, OpenAINetworkingClient::RawListener listener)
        : QObject(reply), m_reply(reply), m_stop(std::move(stop)), m_listener(std::move(listener))
    {
        connect(reply, &QNetworkReply::metaDataChanged, this, &StreamTransfer::begin);
        connect(reply, &QNetworkReply::readyRead, this, &StreamTransfer::read);
        connect(reply, &QNetworkReply::finished, this, &StreamTransfer::finish);
        // A stop before the answer begins would be acted on once it begins; acting at once spares the
        // connection and delivers the same nothing.
        connect(m_stop.get(), &CancelToken::cancelled, this, &StreamTransfer::end);
        if (m_stop->isCancelled())
            QMetaObject::invokeMethod(this, &StreamTransfer::end, Qt::QueuedConnection);
    }

    void abort() { end(); }

private:
    void begin()
    {
        if (m_begun || m_ended)
            return;
        m_begun = true;
        qCDebug(requestLog).noquote() << "Starting to reading stream response";
    }

    void read()
    {
        if (m_ended)
            return;
        begin();
        const QByteArray bytes = m_reply->readAll();
        // An error status carries one error body, whatever its shape: it is kept whole for ServerError,
        // up to a line's cap, and never read as a stream.
        if (isErrorStatus()) {
            m_errorBody += bytes.first(std::min(bytes.size(), RequestLimits::current().streamLineBytes - m_errorBody.size()));
            return;
        }
        m_parser.feed(bytes, m_events);
        deliver();
    }

    bool isErrorStatus() const
    {
        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        return status.isValid() && (status.toInt() < 200 || status.toInt() >= 300);
    }

    void finish()
    {
        if (m_ended)
            return;
        const QNetworkReply::NetworkError error = m_reply->error();
        // Our own stops never reach here, so a cancelled operation is the silence limit.
        if (error == QNetworkReply::OperationCanceledError) {
            const int silence = m_reply->request().transferTimeout();
            qWarning().noquote() << "chat stream dropped: silent for longer than" << silence << "ms";
            fail(std::make_exception_ptr(OpenAITransportException(
                QStringLiteral("TimeoutException: the stream was silent for longer than %1 ms").arg(silence), int(error))));
            return;
        }
        if (isTransportFailure(error)) {
            fail(std::make_exception_ptr(OpenAITransportException(m_reply->errorString(), int(error))));
            return;
        }
        read();
        if (m_ended)
            return;
        if (isErrorStatus()) {
            const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            const QString reason = m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
            const ServerError said = ServerError::read(status, m_errorBody, reason);
            fail(std::make_exception_ptr(RequestFailedException(said.message, status, said.code)));
            return;
        }
        m_parser.finish(m_events);
        deliver();
        if (m_ended)
            return;
        complete();
    }

    // The answer is whole: at "[DONE]" or at the end of the body, whichever comes first, so a server
    // that keeps the connection open after "[DONE]" does not hold the answer open.
    void complete()
    {
        qCDebug(requestLog).noquote() << "stream response is done";
        m_ended = true;
        auto listener = std::move(m_listener);
        close();
        if (listener.onDone)
            listener.onDone();
    }

    void deliver()
    {
        for (const OpenAIStreamEvent &event : m_events) {
            if (m_ended)
                break;
            switch (event.kind) {
            case OpenAIStreamEvent::Kind::Data:
                if (m_listener.onChunk)
                    m_listener.onChunk(event.data);
                break;
            case OpenAIStreamEvent::Kind::Done:
                complete();
                break;
            case OpenAIStreamEvent::Kind::ApiError: {
                const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                fail(std::make_exception_ptr(RequestFailedException(event.message, status)));
                break;
            }
            case OpenAIStreamEvent::Kind::Malformed:
                qWarning().noquote() << "chat stream dropped:" << event.message;
                fail(std::make_exception_ptr(OpenAIFormatException(event.message)));
                break;
            }
        }
        m_events.clear();
    }

    void fail(std::exception_ptr error)
    {
        m_ended = true;
        auto listener = std::move(m_listener);
        close();
        if (listener.onError)
            listener.onError(error);
    }

    // Stopped from outside: the output ends without a word. The listener may be running this very
    // call, so it is released with the transfer, not here.
    void end()
    {
        if (m_ended)
            return;
        m_ended = true;
        close();
    }

    void close()
    {
        disconnect(m_stop.get(), nullptr, this, nullptr);
        QNetworkReply *reply = m_reply;
        disconnect(reply, nullptr, this, nullptr);
        if (reply->isRunning())
            reply->abort();
        reply->deleteLater();
    }

    QNetworkReply *m_reply;
    CancelTokenPtr m_stop;
    OpenAINetworkingClient::RawListener m_listener;
    OpenAIStreamParser m_parser{RequestLimits::current().streamLineBytes};
    std::vector<OpenAIStreamEvent> m_events;
    QByteArray m_errorBody;
    bool m_begun = false;
    bool m_ended = false;
};

} // namespace

OpenAINetworkingClient::Starter OpenAINetworkingClient::prepare(const QUrl &url, const QString &apiKey, QByteArray body,
                                                                CancelTokenPtr stop)
{
    QNetworkRequest request = serviceRequest(url, apiKey, "the chat service address is not an http(s) address");
    QPointer<QNetworkAccessManager> network(&m_network);
    return [network, request, url, body = std::move(body), stop = std::move(stop)](
               RawListener listener, std::function<void(std::function<void()>)> onCancel) mutable {
        if (!network) {
            if (listener.onError)
                listener.onError(std::make_exception_ptr(OpenAITransportException(QStringLiteral("no network access"), 99)));
            return;
        }
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        request.setTransferTimeout(RequestLimits::current().streamSilenceMs);
        qCDebug(requestLog).noquote() << "starting request to" << url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
        QNetworkReply *reply = network->post(request, body);
        QPointer<StreamTransfer> transfer = new StreamTransfer(reply, std::move(stop), std::move(listener));
        onCancel([transfer] {
            if (transfer)
                transfer->abort();
        });
    };
}
