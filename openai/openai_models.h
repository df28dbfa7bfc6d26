#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

enum class OpenAIChatMessageRole { system, user, assistant };

QString openAIChatMessageRoleName(OpenAIChatMessageRole role);

// One message sent to the chat model.
struct OpenAIChatCompletionChoiceMessageModel {
    OpenAIChatMessageRole role = OpenAIChatMessageRole::user;
    QString content;

    // {"role": name, "content": text} as compact JSON, keys in that order.
    QByteArray toMap() const;
};

struct OpenAIStreamChatCompletionChoiceDeltaModel {
    std::optional<QString> role;
    std::optional<QString> content;

    static OpenAIStreamChatCompletionChoiceDeltaModel fromMap(const QJsonObject &json);
};

struct OpenAIStreamChatCompletionChoiceModel {
    int index = 0;
    OpenAIStreamChatCompletionChoiceDeltaModel delta;
    std::optional<QString> finishReason;

    static OpenAIStreamChatCompletionChoiceModel fromMap(const QJsonObject &json);
};

// One chunk of a streamed answer.
struct OpenAIStreamChatCompletionModel {
    QString id;
    QDateTime created; // "created" is seconds since the epoch
    QList<OpenAIStreamChatCompletionChoiceModel> choices;

    // Throws OpenAIFormatException when "choices" is not a list.
    static OpenAIStreamChatCompletionModel fromMap(const QJsonObject &json);
};
