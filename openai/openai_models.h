#pragma once
#include <QByteArray>
#include <QDateTime>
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
    // A reasoning model's thinking, in a field of its own: "reasoning_content" (llama.cpp, DeepSeek,
    // older vLLM) or "reasoning" (OpenRouter, Ollama, newer vLLM).
    std::optional<QString> reasoningContent;
    std::optional<QString> reasoning;

    bool operator==(const OpenAIStreamChatCompletionChoiceDeltaModel &) const = default;
};

struct OpenAIStreamChatCompletionChoiceModel {
    int index = 0;
    OpenAIStreamChatCompletionChoiceDeltaModel delta;
    std::optional<QString> finishReason;

    bool operator==(const OpenAIStreamChatCompletionChoiceModel &) const = default;
};

// One chunk of a streamed answer.
struct OpenAIStreamChatCompletionModel {
    QString id;
    QDateTime created; // "created" is seconds since the epoch
    QList<OpenAIStreamChatCompletionChoiceModel> choices;

    // Reads one event's JSON text as Qt's JSON parser would and takes the fields above from it: a
    // value of another type reads as absent (text "", number 0). Throws OpenAIFormatException when the
    // text is not a JSON object or "choices" is not a list.
    static OpenAIStreamChatCompletionModel fromJson(QByteArrayView json);
    // "created": seconds since the epoch, read as a time.
    static QDateTime createdAt(double seconds);

    bool operator==(const OpenAIStreamChatCompletionModel &) const = default;
};
