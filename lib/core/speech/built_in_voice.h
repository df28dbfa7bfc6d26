#pragma once
#include "config/enum/lang_chat.h"

#include <QString>

// Which espeak-ng voice reads a language, and in which language a run is read when nothing names it.
namespace built_in_voice {

struct Voice {
    QString name;       // the espeak-ng voice
    LangChat spokenAs;  // the language that voice speaks; differs from the run's when none of its own exists
};

// The voice for a run's language. Twi has none and is read with the English voice.
Voice voiceFor(LangChat lang);

// A run's language from the script most of its letters are written in: Arabic script is Arabic; Latin
// letters are the interface language when that is written in Latin letters and has a voice, else English;
// Han, Devanagari and Cyrillic are Chinese, Hindi and Russian. A run without letters is the interface's
// language when it has a voice of its own, else English.
LangChat languageOfRunScript(const QString &text, const QString &interfaceLanguage);

// The espeak-ng program that speaks, found on PATH when asked (PATH may change while the app runs);
// "" when it is not installed.
QString espeakProgram();

} // namespace built_in_voice
