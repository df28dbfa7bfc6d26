/*
 * Chooses how espeak-ng reads a run of text. languageOfRunScript picks a language by counting
 * letters per script, and asks voiceFor whether the interface language can be spoken.
 * espeakProgram looks up the program to run.
 */
#include "built_in_voice.h"

#include <QMap>
#include <QStandardPaths>
#include <QStringView>

namespace built_in_voice {

// Twi has no voice here and is read in English; spokenAs then differs from the language asked for,
// which is how languageOfRunScript notices.
Voice voiceFor(LangChat lang)
{
    switch (lang) {
    case LangChat::ar: return {QStringLiteral("ar"), lang};
    case LangChat::es: return {QStringLiteral("es"), lang};
    case LangChat::en: return {QStringLiteral("en"), lang};
    case LangChat::fr: return {QStringLiteral("fr"), lang};
    case LangChat::tr: return {QStringLiteral("tr"), lang};
    case LangChat::de: return {QStringLiteral("de"), lang};
    case LangChat::hi: return {QStringLiteral("hi"), lang};
    case LangChat::ru: return {QStringLiteral("ru"), lang};
    case LangChat::zh: return {QStringLiteral("cmn"), lang};
    case LangChat::ur: return {QStringLiteral("ur"), lang};
    case LangChat::tw: break;
    }
    return {QStringLiteral("en"), LangChat::en};
}

LangChat languageOfRunScript(const QString &text, const QString &interfaceLanguage)
{
    const std::optional<LangChat> ui = langChatFromName(interfaceLanguage);
    const bool uiHasVoice = ui && voiceFor(*ui).spokenAs == *ui;
    // The script alone cannot tell Latin-written languages apart, so these letters count as
    // Turkish under a Turkish interface and as English otherwise, even under a French one.
    const LangChat latin = uiHasVoice && (*ui == LangChat::en || *ui == LangChat::tr) ? *ui : LangChat::en;
    QMap<LangChat, int> letters;
    const QList<uint> codePoints = text.toUcs4();
    for (const uint cp : codePoints) {
        if (!QChar::isLetter(cp))
            continue;
        switch (QChar::script(cp)) {
        case QChar::Script_Arabic: ++letters[LangChat::ar]; break;
        case QChar::Script_Latin: ++letters[latin]; break;
        case QChar::Script_Han: ++letters[LangChat::zh]; break;
        case QChar::Script_Devanagari: ++letters[LangChat::hi]; break;
        case QChar::Script_Cyrillic: ++letters[LangChat::ru]; break;
        default: break;
        }
    }
    // Digits, punctuation and uncounted scripts such as Greek lead here: interface fr gives fr, tw
    // gives en.
    if (letters.isEmpty())
        return uiHasVoice ? *ui : LangChat::en;
    LangChat most = letters.firstKey();
    for (auto it = letters.cbegin(); it != letters.cend(); ++it) {
        // Strictly greater keeps the earlier LangChat value on a tie: 2 Arabic and 2 Latin letters
        // give ar.
        if (it.value() > letters.value(most))
            most = it.key();
    }
    return most;
}

QString espeakProgram()
{
    // Empty when no such executable is found.
    return QStandardPaths::findExecutable(QStringLiteral("espeak-ng"));
}

} // namespace built_in_voice
