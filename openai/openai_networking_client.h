#pragma once
#include "async_stream.h"
#include "cancel_token.h"

#include <QByteArray>
#include <QUrl>
#include <functional>

class QNetworkAccessManager;

// The streaming transport of the chat client.
class OpenAINetworkingClient {
public:
    struct RawListener {
        std::function<void(const QByteArray &)> onChunk;
        std::function<void(std::exception_ptr)> onError;
        std::function<void()> onDone;
    };

    explicit OpenAINetworkingClient(QNetworkAccessManager &network) : m_network(network) {}

    // POSTs the JSON body with the key (none when empty) and delivers each "data:" event's JSON text
    // through the decoder (which throws on text that is no chunk). An error body becomes a RequestFailedException with the response's status; a failed
    // connection an OpenAITransportException; bytes that are not UTF-8 or an event that is no chunk an
    // OpenAIFormatException. The output ends at "[DONE]", when the body ends or when the token is cancelled.
    // Throws std::invalid_argument at once when the address is not http(s).
    template <typename T>
    AsyncStream<T> postStream(const QUrl &url, const QString &apiKey, QByteArray body, CancelTokenPtr stop,
                              std::function<T(QByteArrayView)> decoder)
    {
        auto start = prepare(url, apiKey, std::move(body), std::move(stop));
        return AsyncStream<T>([start = std::move(start), decoder = std::move(decoder)](typename AsyncStream<T>::Sink sink) {
            start(RawListener{
                [sink, decoder](const QByteArray &json) {
                    T chunk;
                    try {
                        chunk = decoder(json);
                    } catch (...) {
                        sink->addError(std::current_exception());
                        return;
                    }
                    sink->add(chunk);
                },
                [sink](std::exception_ptr error) { sink->addError(error); },
                [sink] { sink->close(); },
            }, [sink](std::function<void()> abort) { sink->onCancel(std::move(abort)); });
        });
    }

private:
    using Starter = std::function<void(RawListener, std::function<void(std::function<void()>)>)>;
    Starter prepare(const QUrl &url, const QString &apiKey, QByteArray body, CancelTokenPtr stop);

    QNetworkAccessManager &m_network;
};
