/*
 * Runs one streamed chat request from the POST to its end. prepare builds the request and returns
 * a function that posts only when called, handing the reply to a StreamTransfer. That object feeds
 * the arriving bytes to the stream parser, which fills m_events, and deliver passes those events
 * to the listener in order. Both complete and fail take the listener away and call endHere, so
 * whichever comes first ends the answer.
 */
#include "openai_networking_client.h"

#include "openai_exceptions.h"
#include "openai_stream_parser.h"
#include "request_limits.h"
#include "request_log.h"
#include "server_error.h"
#include "service_request_builder.h"
#include "streamed_reply.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace {

// Reads one streamed chat answer: its "data:" lines as chunks, up to "[DONE]" or the body's end.
class StreamTransfer : public StreamedReply {
public:
    StreamTransfer(QNetworkReply *reply, CancelTokenPtr stop, OpenAINetworkingClient::RawListener listener)
        : StreamedReply(reply, std::move(stop), RequestLimits::current().streamLineBytes), m_listener(std::move(listener))
    {
    }

private:
    void began(int) override { qCDebug(requestLog).noquote() << "Starting to reading stream response"; }

    void received(const QByteArray &bytes) override
    {
        m_parser.feed(bytes, m_events);
        deliver();
    }

    void transferFailed(QNetworkReply::NetworkError error) override
    {
        // Qt reports an expired transfer timeout as OperationCanceledError, so that code is
        // reworded as a timeout with the request's own limit; other errors keep Qt's text.
        if (error == QNetworkReply::OperationCanceledError) {
            const int silence = reply()->request().transferTimeout();
            qWarning().noquote() << "chat stream dropped: silent for longer than" << silence << "ms";
            fail(std::make_exception_ptr(OpenAITransportException(
                QStringLiteral("TimeoutException: the stream was silent for longer than %1 ms").arg(silence), int(error))));
            return;
        }
        fail(std::make_exception_ptr(OpenAITransportException(reply()->errorString(), int(error))));
    }

    void answeredWithError(int status, const QByteArray &body, const QString &reasonPhrase) override
    {
        const ServerError said = ServerError::read(status, body, reasonPhrase);
        fail(std::make_exception_ptr(RequestFailedException(said.message, status, said.code)));
    }

    void bodyEnded() override
    {
        // The parser may still hold an unended last line or an error body, so finish comes first.
        // Its events can end the transfer themselves, hence the hasEnded check; a body without
        // "[DONE]" still completes.
        m_parser.finish(m_events);
        deliver();
        if (!hasEnded())
            complete();
    }

    // The answer is whole: at "[DONE]" or at the end of the body, whichever comes first, so a server
    // that keeps the connection open after "[DONE]" does not hold the answer open.
    void complete()
    {
        qCDebug(requestLog).noquote() << "stream response is done";
        // Taken into a local before endHere, so the callback outlives whatever ending does to this
        // object's state.
        auto listener = std::move(m_listener);
        endHere();
        if (listener.onDone)
            listener.onDone();
    }

    void deliver()
    {
        // Checked before each event because an earlier one from the same read may have ended the
        // transfer: chunks that follow "[DONE]" are dropped.
        for (const OpenAIStreamEvent &event : m_events) {
            if (hasEnded())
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
                // This error came inside the stream, so the status is the one the response opened
                // with and may well be 200.
                const int status = reply()->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                fail(std::make_exception_ptr(RequestFailedException(event.message, status)));
                break;
            }
            case OpenAIStreamEvent::Kind::Malformed:
                qWarning().noquote() << "chat stream dropped:" << event.message;
                fail(std::make_exception_ptr(OpenAIFormatException(event.message)));
                break;
            }
        }
        // feed appends to this vector, so events left in it would be delivered again with the next
        // read.
        m_events.clear();
    }

    void fail(std::exception_ptr error)
    {
        auto listener = std::move(m_listener);
        endHere();
        if (listener.onError)
            listener.onError(error);
    }

    OpenAINetworkingClient::RawListener m_listener;
    OpenAIStreamParser m_parser{RequestLimits::current().streamLineBytes};
    std::vector<OpenAIStreamEvent> m_events;
};

} // namespace

// The address is checked here, so a bad one throws before any stream exists. The network manager
// is held weakly because the returned function may run after it is gone. That function moves the
// token into the transfer, so it serves one call.
OpenAINetworkingClient::Starter OpenAINetworkingClient::prepare(const QUrl &url, const QString &apiKey, QByteArray body,
                                                                CancelTokenPtr stop)
{
    QNetworkRequest request = serviceRequest(url, apiKey, "the chat service address is not an http(s) address");
    QPointer<QNetworkAccessManager> network(&m_network);
    return [network, request, body = std::move(body), stop = std::move(stop)](
               RawListener listener, std::function<void(std::function<void()>)> onCancel) mutable {
        if (!network) {
            if (listener.onError)
                listener.onError(std::make_exception_ptr(OpenAITransportException(QStringLiteral("no network access"), 99)));
            return;
        }
        QNetworkReply *reply = StreamedReply::post(*network, request, body);
        QPointer<StreamTransfer> transfer = new StreamTransfer(reply, std::move(stop), std::move(listener));
        // A cancel can arrive after the transfer has been deleted; the QPointer is then null and
        // the call does nothing.
        onCancel([transfer] {
            if (transfer)
                transfer->stop();
        });
    };
}
