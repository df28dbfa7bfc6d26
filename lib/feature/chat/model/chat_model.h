#pragma once
#include "config/enum/lang_chat.h"

#include <QString>
#include <Qt>
#include <memory>
#include <optional>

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
    std::optional<AnswerFailure> failure; // an answer that failed; its content is what came before the failure
};

using ChatModelPtr = std::shared_ptr<ChatModel>;
inline ChatModelPtr makeChatModel(QString content, int sender, std::optional<LangChat> lang = std::nullopt)
{
    return std::make_shared<ChatModel>(ChatModel{std::move(content), sender, lang, std::nullopt, std::nullopt, std::nullopt});
}
