/*
 * Prepares a message for a speech service that needs a voice for each language, and reads the
 * service's reply. The text is cleaned by speakableText(), cut into runs of one language by
 * splitIntoRuns(), reduced to at most maxRuns by mergeRuns() and written out by dialogMarkup().
 * Languages are guessed from characters alone by languageOfScript(), which both the splitting and
 * the merging depend on. speechFileAddress() handles the answer and reports its failures as
 * TextError.
 */
#include "speech_runs.h"

#include "core/text_error.h"
#include "openai/request_limits.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace speech_runs {

namespace {

bool inRange(char16_t c, char16_t from, char16_t to)
{
    return c >= from && c <= to;
}

bool containsAny(const QString &word, std::initializer_list<std::pair<char16_t, char16_t>> ranges)
{
    for (const QChar ch : word) {
        for (const auto &[from, to] : ranges) {
            if (inRange(ch.unicode(), from, to))
                return true;
        }
    }
    return false;
}

// A word with any of these stays in the run it follows.
bool hasRunBreakingSymbol(const QString &word)
{
    static const QString symbols = QStringLiteral("^$*.[]{}()?-!#%&/,><:;_~+=@\"'`");
    for (const QChar ch : word) {
        if (symbols.contains(ch))
            return true;
    }
    return false;
}

WordLang joined(const WordLang &first, const WordLang &second)
{
    // The language is judged anew from the joined text, so the order of the parts matters: an
    // English run followed by an Arabic one becomes English, the reverse becomes Arabic.
    const QString text = first.text + QLatin1Char(' ') + second.text;
    return {text, languageOfScript(text)};
}

// Which neighbour a short run in the middle joins: the shorter one unless that one is Arabic.
bool mergesIntoFollowing(const WordLang &before, const WordLang &after)
{
    const qsizetype preceding = before.text.size();
    const qsizetype following = after.text.size();
    if (following < preceding && after.lang != LangChat::ar)
        return true;
    if (preceding < following && before.lang != LangChat::ar)
        return false;
    // Reached when the lengths are equal or the shorter neighbour is Arabic. The longer one is
    // then taken, and a tie goes to the following run.
    return following >= preceding;
}

} // namespace

LangChat languageOfScript(const QString &word)
{
    // The order of the tests decides: the ranges checked anywhere in the word come before the look
    // at its first letter, so one Chinese character makes a mixed word Chinese.
    if (containsAny(word, {{0x4E00, 0x9FFF}}))
        return LangChat::zh;
    if (containsAny(word, {{0x3000, 0x3000}, {0x3400, 0x4DBF}}))
        return LangChat::de;
    if (containsAny(word, {{0x0900, 0x097F}}))
        return LangChat::hi;
    const char16_t first = word.isEmpty() ? 0 : word.front().unicode();
    // An accented first letter gives French, while the same letter further on gives Spanish below:
    // "été" is fr, "año" is es, "ano" is en.
    if (!word.isEmpty() && inRange(first, 0x00C0, 0x017F))
        return LangChat::fr;
    if (containsAny(word, {{0x00C0, 0x024F}, {0x1E00, 0x1EFF}, {0x2C60, 0x2C7F}, {0xA720, 0xA7FF}, {0x1D00, 0x1D7F}}))
        return LangChat::es;
    if (inRange(first, u'a', u'z') || inRange(first, u'A', u'Z'))
        return LangChat::en;
    // Everything else lands here, including digits, punctuation and the empty word.
    return LangChat::ar;
}

QString speakableText(const QString &content)
{
    static const QRegularExpression address(QStringLiteral(R"(https?://([\w-]+\.)+[\w-]+(/[\w\-./?%&@$=~#+]*)?)"));
    QString text = content;
    const QRegularExpressionMatch first = address.match(text);
    // Replacing by text removes each copy of the first address found; a different address later in
    // the message stays.
    if (first.hasMatch())
        text.replace(first.captured(0), QString());
    // Only the bracket characters go; the words between them are still spoken.
    text.remove(QLatin1Char('('));
    text.remove(QLatin1Char(')'));
    return text;
}

QList<WordLang> splitIntoRuns(const QString &text)
{
    const QStringList words = text.split(QLatin1Char(' '));
    // split() returns at least one element, so first() is valid even for an empty text, which
    // becomes a single empty Arabic run.
    QList<WordLang> runs{{words.first(), languageOfScript(words.first())}};
    for (qsizetype i = 1; i < words.size(); ++i) {
        const QString &word = words.at(i);
        const LangChat lang = languageOfScript(word);
        // A word opens a new run only if its language differs, it holds none of the symbols and it
        // has at least three characters. "big año so" gives "big" and "año so", since "so" is too
        // short. Double blanks yield empty words, which stay in the run and keep the spacing.
        if (lang != runs.last().lang && !hasRunBreakingSymbol(word) && word.size() >= 3)
            runs.append({word, lang});
        else
            runs.last().text += QLatin1Char(' ') + word;
    }
    return runs;
}

QList<WordLang> joinSameLanguage(const QList<WordLang> &runs)
{
    QList<WordLang> out;
    for (const WordLang &run : runs) {
        if (!out.isEmpty() && out.last().lang == run.lang)
            out.last().text += QLatin1Char(' ') + run.text;
        else
            out.append(run);
    }
    return out;
}

QList<WordLang> mergeRuns(const QList<WordLang> &input)
{
    QList<WordLang> runs = joinSameLanguage(input);
    // Each round removes at least one run, so the loop ends. It needs maxRuns to be at least 1,
    // because the merging below relies on a second run being there.
    while (runs.size() > maxRuns) {
        qsizetype shortest = 0;
        for (qsizetype i = 1; i < runs.size(); ++i) {
            // The strict comparison makes the first of several equally short runs the one to
            // merge.
            if (runs.at(i).text.size() < runs.at(shortest).text.size())
                shortest = i;
        }
        if (shortest == 0) {
            runs[1] = joined(runs.at(0), runs.at(1));
        } else if (shortest == runs.size() - 1) {
            runs[shortest - 1] = joined(runs.at(shortest - 1), runs.at(shortest));
        } else {
            const WordLang &before = runs.at(shortest - 1);
            const WordLang &after = runs.at(shortest + 1);
            // With lengths 12, 3 and 7 the middle run joins the 7, unless that one is Arabic; then
            // it joins the 12.
            const bool intoAfter = mergesIntoFollowing(before, after);
            if (intoAfter)
                runs[shortest + 1] = joined(runs.at(shortest), after);
            else
                runs[shortest - 1] = joined(before, runs.at(shortest));
        }
        // The neighbour already holds the joined text, so no words are lost. Removal comes last
        // because it shifts the indexes used above.
        runs.removeAt(shortest);
        // A joined run may have changed its language and now match a neighbour, so equal
        // neighbours are joined again before the next count.
        runs = joinSameLanguage(runs);
    }
    return runs;
}

QString voiceFor(std::optional<LangChat> lang)
{
    // No language is treated as Arabic, which leaves the switch and gets the voice at the end.
    switch (lang.value_or(LangChat::ar)) {
    case LangChat::es: return QStringLiteral("Arnau");
    case LangChat::en: return QStringLiteral("Christopher");
    case LangChat::fr: return QStringLiteral("Bernard");
    case LangChat::tr: return QStringLiteral("Erdogan");
    case LangChat::de: return QStringLiteral("Jonas");
    case LangChat::hi: return QStringLiteral("Chandr");
    case LangChat::ru: return QStringLiteral("Daniil");
    case LangChat::zh: return QStringLiteral("Yunzhe");
    case LangChat::ur: return QStringLiteral("Salman");
    case LangChat::tw: return QStringLiteral("Willem");
    case LangChat::ar: break;
    }
    return QStringLiteral("Hamed");
}

QString dialogMarkup(const QList<WordLang> &runs)
{
    // Runs are written in text order, and an empty list gives an empty string.
    QString markup;
    for (const WordLang &run : runs) {
        markup += QStringLiteral("<dialog voice ='") + voiceFor(run.lang) + QStringLiteral("' emotion='0' speed='1.0'>")
            + run.text + QStringLiteral("</dialog>");
    }
    return markup;
}

LangChat languageOfName(const QString &name)
{
    static const QList<std::pair<QString, LangChat>> names{
        {QStringLiteral("english"), LangChat::en},   {QStringLiteral("arabic"), LangChat::ar},
        {QStringLiteral("french"), LangChat::fr},    {QStringLiteral("spanish"), LangChat::es},
        {QStringLiteral("german"), LangChat::de},    {QStringLiteral("turkish"), LangChat::tr},
        {QStringLiteral("russian"), LangChat::ru},   {QStringLiteral("twi"), LangChat::tw},
        {QStringLiteral("chinese simplified"), LangChat::zh}, {QStringLiteral("urdu"), LangChat::ur},
        {QStringLiteral("automatic"), LangChat::hi}, {QStringLiteral("hindi"), LangChat::hi},
    };
    // Case is ignored but the whole name must match; an unknown name gives Arabic.
    const QString lower = name.toLower();
    for (const auto &[known, lang] : names) {
        if (lower == known)
            return lang;
    }
    return LangChat::ar;
}

QString speechFileAddress(const QByteArray &body)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    // A valid JSON array is refused here as well, not only text that fails to parse.
    if (!document.isObject())
        throw TextError(QStringLiteral("FormatException: the speech reply is not a JSON object (%1)").arg(parseError.errorString()));
    const QJsonObject reply = document.object();
    const QJsonValue status = reply.value(QStringLiteral("status"));
    // Only a numeric -1 marks a refusal, whose reason is then passed on from "error"; a status
    // sent as a string does not count.
    if (status.isDouble() && status.toDouble() == -1)
        throw TextError(reply.value(QStringLiteral("error")).toVariant().toString());
    const QJsonValue file = reply.value(QStringLiteral("file"));
    if (file.isUndefined() || file.isNull())
        throw TextError(QStringLiteral("can not read voice"));
    // The JSON parser has already resolved its own escapes, so this only touches a backslash still
    // present in the decoded text.
    const QString address = file.toVariant().toString().replace(QStringLiteral("\\/"), QStringLiteral("//"));
    const qsizetype cap = RequestLimits::current().speechAddressChars;
    // The length is measured after the replacement, and an address of exactly the cap is accepted.
    if (address.size() > cap) {
        const QString failure = QStringLiteral("the speech file address is longer than its cap of %1 characters").arg(cap);
        qWarning().noquote() << "speech request dropped:" << failure;
        throw TextError(failure);
    }
    return address;
}

} // namespace speech_runs
