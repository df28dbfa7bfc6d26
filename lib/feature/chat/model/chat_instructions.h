#pragma once
#include <QString>

// The instructions the chat sends to the models, by interface language code ("ar" for any other code).
namespace ChatInstructions {
// The first message of a chat with the smart assistant, sent as a system entry.
QString smartOpening(const QString &code);
// The first message of a chat with the private assistant.
QString privateOpening(const QString &code);
// Put first into a history that was empty when the user's first question is shown.
QString fallbackSystemEntry();
// Put directly in front of every question to the private assistant.
QString answerLanguage(const QString &code);
// The hidden question that makes the private assistant invent a study question from its document.
QString generateQuestion(const QString &code);
} // namespace ChatInstructions
