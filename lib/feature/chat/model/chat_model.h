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

// One message as shown in the list. Models are compared by identity, so they travel as shared pointers.
struct ChatModel {
    QString content;
    int sender = 0; // 0: the user's message, 1: the assistant's answer
    std::optional<LangChat> lang;
    std::optional<QString> audioUrl;
    std::optional<Qt::LayoutDirection> textDirection;
    AnswerEnd end = AnswerEnd::whole;
    std::optional<AnswerFailure> failure; // an answer that failed; its content is what came before the failure
};

using ChatModelPtr = std::shared_ptr<ChatModel>;
inline ChatModelPtr makeChatModel(QString content, int sender, std::optional<LangChat> lang = std::nullopt)
{
    return std::make_shared<ChatModel>(ChatModel{std::move(content), sender, lang, std::nullopt, std::nullopt, AnswerEnd::whole, std::nullopt});
}
