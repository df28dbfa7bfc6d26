#pragma once
#include <QJsonArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>

// The rules a library document follows, shared by the loader and the deployment tool.
// Element 0 is the header (an object with text "key" and "source", or null); every further element
// is an item object with text "act", "cmd" and "prompt", boolean "enable" and "tags", an array of
// texts that is not empty when the item is enabled. Other keys are ignored.
namespace LibraryFormat {

// "a string", "a number", "null", … as a rule's message names a JSON value.
QString kindOf(const QJsonValue &value);

// What an item breaks, one message per broken rule, in the order its keys are read; empty when sound.
QStringList itemProblems(const QJsonValue &item);

// What a header breaks; empty when it is null or an object with text "key" and "source".
QStringList headerProblems(const QJsonValue &header);

// The document's top-level array. Throws TextError when the text is not JSON or not an array.
QJsonArray parseDocument(const QString &text);

// "line L, column C" of a character offset in a text, for messages about JSON syntax.
QString positionInText(const QString &text, qsizetype offset);

} // namespace LibraryFormat
