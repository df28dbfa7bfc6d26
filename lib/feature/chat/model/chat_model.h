#pragma once
#include "config/enum/lang_chat.h"

#include <QString>
#include <Qt>
#include <memory>
#include <optional>

// How an answer ended: whole, or cut by the server, which the list tells under the answer.
enum class AnswerEnd { whole, lengthLimit, filtered };
// The end a chat completion's finish reason names ("length", "content_filter").
AnswerEnd answerEndOf(const std::optional<QString> &finishReason);
// As stored: "" for whole, else the finish reason's own word.
QString answerEndName(AnswerEnd end);
AnswerEnd answerEndFromName(const QString &name);

// A turn that failed: the line shown under the question, and the question a Retry asks again.
struct AnswerFailure {
    QString text;
    QString question;
    bool isSystem = false; // the question went as an instruction
};

// The whole seconds "Thought for %1 s" tells: at least one, as a thought of no time is never shown.
int thoughtSeconds(qint64 ms);

// One message as shown in the list. Models are compared by identity, so they travel as shared pointers.
struct ChatModel {
    QString content;
    int sender = 0; // 0: the user's message, 1: the assistant's answer
    std::optional<LangChat> lang;
    std::optional<QString> audioUrl;
    std::optional<Qt::LayoutDirection> textDirection;
    AnswerEnd end = AnswerEnd::whole;
    std::optional<AnswerFailure> failure; // an answer that failed; its content is what came before the failure
    // A reasoning model's thinking before the answer: shown apart, never read aloud, copied or sent back.
    QString reasoning;
    std::optional<qint64> thoughtMs; // from its first thought to the answer's first words
    bool reasoningShown = false;     // the reader opened the thinking
};

using ChatModelPtr = std::shared_ptr<ChatModel>;
inline ChatModelPtr makeChatModel(QString content, int sender, std::optional<LangChat> lang = std::nullopt)
{
    return std::make_shared<ChatModel>(ChatModel{.content = std::move(content), .sender = sender, .lang = lang});
}
