#pragma once
#include "async_stream.h"
#include "openai_models.h"
#include "cancel_token.h"

#include <QList>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;

// Chat completions of an OpenAI-compatible service.
class OpenAIChat {
public:
    // baseUrl: the service's address without the "/v1/…" path; model: the chat model's name; apiKey:
    // the key these requests carry (none when empty).
    OpenAIChat(QNetworkAccessManager &network, QString baseUrl, QString model, QString apiKey);

    // Streams the answer to the messages; ends when the answer's body ends or the token is
    // cancelled. Throws at once when the request cannot be made (an address that is not http(s)).
    AsyncStream<OpenAIStreamChatCompletionModel> createStream(const QList<OpenAIChatCompletionChoiceMessageModel> &messages,
                                                              CancelTokenPtr stop);

    // The body of a streamed request: {"model", "stream": true, "messages"} in this order.
    QByteArray streamBody(const QList<OpenAIChatCompletionChoiceMessageModel> &messages) const;
    QUrl completionsUrl() const;

private:
    QNetworkAccessManager &m_network;
    QString m_baseUrl;
    QString m_model;
    QString m_apiKey;
};
