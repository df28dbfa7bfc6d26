/*
 * Builds the address and JSON body of a streamed chat request and hands both, with the key and the
 * cancel token, to the networking client. The client passes each event through
 * OpenAIStreamChatCompletionModel::fromJson, so callers receive decoded chunks.
 */
#include "openai_chat.h"

#include "openai_networking_client.h"
#include "ordered_json.h"
#include "request_log.h"

#include <QDebug>

OpenAIChat::OpenAIChat(QNetworkAccessManager &network, QString baseUrl, QString model, QString apiKey)
    : m_network(network), m_baseUrl(std::move(baseUrl)), m_model(std::move(model)), m_apiKey(std::move(apiKey))
{
}

QUrl OpenAIChat::completionsUrl() const
{
    QString base = m_baseUrl;
    // A loop, so that a base ending in "//" loses both slashes and the path is joined by exactly
    // one.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return QUrl(base + QStringLiteral("/v1/chat/completions"));
}

QByteArray OpenAIChat::streamBody(const QList<OpenAIChatCompletionChoiceMessageModel> &messages) const
{
    QList<QByteArray> list;
    list.reserve(messages.size());
    for (const auto &message : messages)
        list.append(message.toMap());
    return OrderedJson::object({{"model", OrderedJson::string(m_model)},
                                {"stream", OrderedJson::boolean(true)},
                                {"messages", OrderedJson::array(list)}});
}

AsyncStream<OpenAIStreamChatCompletionModel>
OpenAIChat::createStream(const QList<OpenAIChatCompletionChoiceMessageModel> &messages, CancelTokenPtr stop)
{
    qCDebug(requestLog).noquote() << "accessing endpoint: /chat/completions";
    OpenAINetworkingClient client(m_network);
    // The body is built during this call, so later changes to the caller's messages do not affect
    // it.
    return client.postStream<OpenAIStreamChatCompletionModel>(completionsUrl(), m_apiKey, streamBody(messages), std::move(stop),
                                                              &OpenAIStreamChatCompletionModel::fromJson);
}
