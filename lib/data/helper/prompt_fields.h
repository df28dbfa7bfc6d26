#pragma once
#include "data/model/match_prompt.h"

#include <QList>
#include <QString>
#include <QStringList>

// Fill-in fields of a template: each is written as '#', its inner text, '#'. Matches are taken left
// to right without overlapping, so with an odd number of '#' the last one is plain text.

// The distinct fields in order of first appearance. A field whose trimmed inner text contains
// "Language" is a language drop-down; any other is free text.
QList<MatchPrompt> findPromptFields(const QString &prompt);

// The label: the inner text before its first '=' (the whole text without one).
QString promptFieldLabel(const QString &inner);
// The example: the inner text after its last '=' (the whole text without one).
QString promptFieldExample(const QString &inner);

// The values a language drop-down offers, in the order it lists them.
const QStringList &promptLanguageValues();
