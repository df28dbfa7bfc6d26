#pragma once
#include "config/enum/lang_chat.h"
#include "feature/chat/model/word_lang.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// The pure steps of reading a message aloud: cutting it into runs of one language, merging the runs
// and writing the speech service's dialogue markup.
namespace speech_runs {

// A message never goes to the speech service in more runs than this.
inline constexpr int maxRuns = 6;

// The language a word's script suggests.
LangChat languageOfScript(const QString &word);

// The message text as it is spoken: every occurrence of its first web address and every parenthesis removed.
QString speakableText(const QString &content);

// Cuts a text at single spaces into runs. A word opens a new run only when its script differs from the
// run's, it carries no punctuation or symbol, and it has at least 3 characters.
QList<WordLang> splitIntoRuns(const QString &text);

// Neighbouring runs of the same language become one, their texts joined by a space.
QList<WordLang> joinSameLanguage(const QList<WordLang> &runs);

// Joins neighbours, then merges the shortest run into a neighbour until at most maxRuns remain.
QList<WordLang> mergeRuns(const QList<WordLang> &runs);

// The service's voice for a language; Arabic's for none or any other.
QString voiceFor(std::optional<LangChat> lang);

// One dialogue element per run, nothing between them.
QString dialogMarkup(const QList<WordLang> &runs);

// The language for an English language name as the translation client reports it.
LangChat languageOfName(const QString &name);

// The audio address in the speech service's reply; throws TextError with the reason when there is none.
QString speechFileAddress(const QByteArray &body);

} // namespace speech_runs
