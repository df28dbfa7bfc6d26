/*
 * Checks the text side of read-aloud without any network: guessing a language from a word's
 * script, stripping a message for speech, cutting it into language runs, merging those runs and
 * writing them as dialog markup. Runs are compared as one string, which render() writes and
 * parse() reads back, so a table row can state its input and its result on a line. The later
 * tables pin the voice of a language, the names the translation client uses and the reading of the
 * speech service's reply. The tests share no state and can run in any order.
 */
#include "core/text_error.h"
#include "feature/chat/model/speech_runs.h"

#include <QtTest>

using namespace speech_runs;

namespace {

// "en:hello world|ar:مرحبا" — one run after another.
QString render(const QList<WordLang> &runs)
{
    // An empty list renders as an empty string while a single run without text renders as "ar:",
    // so a comparison can tell the two apart.
    QStringList parts;
    for (const WordLang &run : runs)
        parts << langChatName(run.lang) + QLatin1Char(':') + run.text;
    return parts.join(QLatin1Char('|'));
}

// The reverse of render() for hand-written rows. A row may only use language names that
// langChatFromName knows, because its result is dereferenced unchecked, and the text of a run must
// not contain '|'.
QList<WordLang> parse(const QString &rendered)
{
    QList<WordLang> runs;
    for (const QString &part : rendered.split(QLatin1Char('|'))) {
        // Only the first colon separates, so a run's text may hold colons of its own; "ar:" gives
        // the name "ar" and an empty text.
        const qsizetype colon = part.indexOf(QLatin1Char(':'));
        runs.append({part.mid(colon + 1), *langChatFromName(part.left(colon))});
    }
    return runs;
}

QString dialog(const char *voice, const QString &text)
{
    // The space before the equals sign belongs to the expected markup, which is compared character
    // by character. The voice is filled in before the text is appended, so a "%1" inside the text
    // would stay as it is.
    return QStringLiteral("<dialog voice ='%1' emotion='0' speed='1.0'>").arg(QLatin1String(voice)) + text + QStringLiteral("</dialog>");
}

} // namespace

// Qt Test runs a private slot once for each row that the slot of the same name with _data adds. A
// failed QCOMPARE or QVERIFY returns from the current row, and the next row still runs.
class TestReadAloudRuns : public QObject {
    Q_OBJECT
private slots:
    void scriptOfAWord_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("lang");
        QTest::newRow("chinese") << QStringLiteral("中文") << "zh";
        QTest::newRow("kanji counts as chinese") << QStringLiteral("日本語") << "zh";
        // The wide space outranks the ASCII letters around it: "a" alone would give en, yet the
        // word gives de. It also shows that not every character of Chinese typography leads to zh.
        QTest::newRow("ideographic space") << QStringLiteral("a\u3000b") << "de";
        QTest::newRow("cjk extension A") << QStringLiteral("\u3400") << "de";
        QTest::newRow("devanagari") << QStringLiteral("नमस्ते") << "hi";
        // The position of the accent decides. An accented first letter gives fr, while the same
        // kind of letter further in gives es, as in "niño", even where the word is plainly Spanish
        // like "Ñandú".
        QTest::newRow("starts accented") << QStringLiteral("école") << "fr";
        QTest::newRow("starts with Ñ") << QStringLiteral("Ñandú") << "fr";
        QTest::newRow("accent inside") << QStringLiteral("niño") << "es";
        // Being first is not enough for fr here: this letter lies outside the accented letters
        // that give fr at the start, so the word falls to es.
        QTest::newRow("latin extended-B first") << QStringLiteral("ƀx") << "es";
        QTest::newRow("latin extended additional") << QStringLiteral("xạ") << "es";
        QTest::newRow("ascii letter") << QStringLiteral("hello") << "en";
        QTest::newRow("capital ascii") << QStringLiteral("Hello") << "en";
        // The open e is not among the letters that give es, so the plain first letter decides and
        // the word is en. With the open e in front, as in the next row, no rule fits and the
        // result is ar.
        QTest::newRow("twi open e inside") << QStringLiteral("mesrɛ") << "en";
        QTest::newRow("twi open e first") << QStringLiteral("ɛna") << "ar";
        QTest::newRow("arabic") << QStringLiteral("مرحبا") << "ar";
        // Arabic is also the fallback: Cyrillic, digits and an empty word all end there. The
        // expected runs further down depend on it, for example "ar:12" for a leading number.
        QTest::newRow("cyrillic") << QStringLiteral("Привет") << "ar";
        QTest::newRow("digits") << QStringLiteral("2024") << "ar";
        QTest::newRow("empty") << QString() << "ar";
    }
    void scriptOfAWord()
    {
        QFETCH(QString, word);
        QFETCH(QString, lang);
        QCOMPARE(langChatName(languageOfScript(word)), lang);
    }

    void speakableTextLosesItsFirstAddressAndParentheses_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("spoken");
        QTest::newRow("plain") << QStringLiteral("no address here") << QStringLiteral("no address here");
        // The spaces around a removed address stay, so two remain where it stood. Code that splits
        // the result on spaces has to cope with an empty word there.
        QTest::newRow("every copy of the first address")
            << QStringLiteral("see https://a.example.com/x and https://a.example.com/x again")
            << QStringLiteral("see  and  again");
        // Only the address found first is removed; a different one later in the text is still
        // spoken.
        QTest::newRow("other addresses stay")
            << QStringLiteral("first http://a.example.com then https://b.example.org/y") << QStringLiteral("first  then https://b.example.org/y");
        QTest::newRow("query and fragment") << QStringLiteral("go http://sub.domain.co.uk/path?q=1&r=2#frag end")
                                            << QStringLiteral("go  end");
        // Just the parenthesis characters go, nested ones included, and their content stays;
        // square brackets are left alone.
        QTest::newRow("parentheses") << QStringLiteral("(note) [kept] (x(y))") << QStringLiteral("note [kept] xy");
        QTest::newRow("address in parentheses") << QStringLiteral("read (https://docs.example.com/a) now")
                                                << QStringLiteral("read  now");
    }
    void speakableTextLosesItsFirstAddressAndParentheses()
    {
        QFETCH(QString, content);
        QFETCH(QString, spoken);
        QCOMPARE(speakableText(content), spoken);
    }

    void runsOpenOnlyOnCleanLongWordsOfAnotherScript_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("runs");
        QTest::newRow("one language") << QStringLiteral("hello big world") << QStringLiteral("en:hello big world");
        QTest::newRow("two scripts") << QStringLiteral("مرحبا hello world") << QStringLiteral("ar:مرحبا|en:hello world");
        // A word of two letters never opens a run, so "hi" is carried along in the Arabic one;
        // "the" with three letters does open one, as a later row shows.
        QTest::newRow("short word stays") << QStringLiteral("مرحبا hi عالم") << QStringLiteral("ar:مرحبا hi عالم");
        QTest::newRow("punctuated word stays") << QStringLiteral("مرحبا hello, عالم") << QStringLiteral("ar:مرحبا hello, عالم");
        // Three words, three reasons: "C++" stays because of its symbols, the two-letter Arabic
        // word because it is too short, and only the last word is both long and clean enough to
        // open the Arabic run.
        QTest::newRow("symbol word stays") << QStringLiteral("use C++ في البرمجة") << QStringLiteral("en:use C++ في|ar:البرمجة");
        QTest::newRow("apostrophe stays") << QStringLiteral("مرحبا don't عالم") << QStringLiteral("ar:مرحبا don't عالم");
        QTest::newRow("at sign stays") << QStringLiteral("مرحبا a@b.c") << QStringLiteral("ar:مرحبا a@b.c");
        QTest::newRow("three letters open a run") << QStringLiteral("مرحبا the عالم") << QStringLiteral("ar:مرحبا|en:the|ar:عالم");
        // Splitting on single spaces yields an empty word between the two. Its script counts as
        // ar, but it is too short to open a run, so it survives as the second space.
        QTest::newRow("double space kept") << QStringLiteral("hello  world") << QStringLiteral("en:hello  world");
        // An empty text still gives one run, in the fallback language, rather than an empty list.
        QTest::newRow("empty text") << QString() << QStringLiteral("ar:");
        // The first word sets the language whatever its length or content, so "12" starts an
        // Arabic run that "apples" then ends.
        QTest::newRow("first word sets the run") << QStringLiteral("12 apples") << QStringLiteral("ar:12|en:apples");
    }
    void runsOpenOnlyOnCleanLongWordsOfAnotherScript()
    {
        QFETCH(QString, text);
        QFETCH(QString, runs);
        QCOMPARE(render(splitIntoRuns(text)), runs);
    }

    void mergingFollowsTheNeighbourRules_data()
    {
        QTest::addColumn<QString>("runs");
        QTest::addColumn<QString>("merged");
        // Six runs are within the limit, so nothing is merged although the languages alternate.
        QTest::newRow("six stay six") << QStringLiteral("en:aaaa|ar:بببب|en:cccc|ar:دددد|en:eeee|ar:فففف")
                                      << QStringLiteral("en:aaaa|ar:بببب|en:cccc|ar:دددد|en:eeee|ar:فففف");
        QTest::newRow("same-language neighbours join first") << QStringLiteral("en:a|en:b|ar:ج") << QStringLiteral("en:a b|ar:ج");
        // Seven runs are one too many. "x" joins the Arabic run after it, the joined text starts
        // with a Latin letter and counts as en, and so it also joins "cccc": seven runs become
        // five, not six.
        QTest::newRow("shortest first joins the second")
            << QStringLiteral("en:x|ar:بببب|en:cccc|ar:دددد|en:eeee|ar:فففف|en:gggg")
            << QStringLiteral("en:x بببب cccc|ar:دددد|en:eeee|ar:فففف|en:gggg");
        QTest::newRow("shortest last joins the one before")
            << QStringLiteral("en:aaaa|ar:بببب|en:cccc|ar:دددد|en:eeee|ar:فففف|en:g")
            << QStringLiteral("en:aaaa|ar:بببب|en:cccc|ar:دددد|en:eeee|ar:فففف g");
        // The neighbours of "c" differ in length and the shorter one follows, so they join. The
        // language is worked out anew from the joined text: "c éé" has its accent inside and
        // becomes es, though its parts were en and fr.
        QTest::newRow("into the shorter following run")
            << QStringLiteral("en:aaaa|ar:بببببب|en:c|fr:éé|ar:هههه|en:ffff|ar:جججج")
            << QStringLiteral("en:aaaa|ar:بببببب|es:c éé|ar:هههه|en:ffff|ar:جججج");
        QTest::newRow("into the shorter preceding run")
            << QStringLiteral("ar:اااا|en:bb|ar:ج|en:dddddd|ar:هههه|en:ffff|ar:زززز")
            << QStringLiteral("ar:اااا|en:bb ج dddddd|ar:هههه|en:ffff|ar:زززز");
        // The Arabic run after "c" is shorter, with 2 letters against 6, but a shorter neighbour
        // in Arabic is passed over for the other one. The tr label is lost because "tttttt c"
        // reads as en by its script.
        QTest::newRow("shorter following is arabic, so the preceding")
            << QStringLiteral("ar:اااا|tr:tttttt|en:c|ar:دد|en:eeee|ar:فففف|en:gggg")
            << QStringLiteral("ar:اااا|en:tttttt c|ar:دد|en:eeee|ar:فففف|en:gggg");
        // With 2 letters on both sides the tie goes to the following run, even though that one is
        // Arabic; "c دد" then counts as en and takes in "eeee" as well.
        QTest::newRow("equal neighbours, so the following")
            << QStringLiteral("en:aaaa|ar:بب|en:c|ar:دد|en:eeee|ar:فففف|en:gggg")
            << QStringLiteral("en:aaaa|ar:بب|en:c دد eeee|ar:فففف|en:gggg");
        QTest::newRow("shorter preceding is arabic, so the following")
            << QStringLiteral("en:aaaa|ar:بب|en:c|fr:éééé|ar:هههه|en:ffff|ar:جججج")
            << QStringLiteral("en:aaaa|ar:بب|es:c éééé|ar:هههه|en:ffff|ar:جججج");
        // Three runs have 2 letters, and the first of them is merged. Its neighbours have 4 and 2
        // letters, so it joins "cc", stays ar by its first letter and then absorbs the next Arabic
        // run.
        QTest::newRow("earliest of the shortest goes")
            << QStringLiteral("en:aaaa|ar:بب|en:cc|ar:دد|en:eeee|ar:فففف|en:gggg")
            << QStringLiteral("en:aaaa|ar:بب cc دد|en:eeee|ar:فففف|en:gggg");
    }
    void mergingFollowsTheNeighbourRules()
    {
        QFETCH(QString, runs);
        QFETCH(QString, merged);
        QCOMPARE(render(mergeRuns(parse(runs))), merged);
    }

    void nineAlternatingRunsBecomeAtMostSixInReadingOrder()
    {
        const QString text = QStringLiteral("one اثنان three أربعة five خمسة seven ثمانية nine");
        const QList<WordLang> runs = splitIntoRuns(text);
        QCOMPARE(runs.size(), 9);
        const QList<WordLang> merged = mergeRuns(runs);
        // "one" is shortest and joins the run after it and then "three", which leaves 7 runs.
        // "five" is the first of the 4-letter runs now; the shorter run after it is Arabic, so it
        // joins the one before, and the next Arabic run follows, which leaves 5.
        QCOMPARE(render(merged), QStringLiteral("en:one اثنان three|ar:أربعة five خمسة|en:seven|ar:ثمانية|en:nine"));
        QStringList texts;
        for (const WordLang &run : merged)
            texts << run.text;
        // Joining the runs with single spaces must give back the input, so merging may neither
        // lose, repeat nor reorder a word.
        QCOMPARE(texts.join(QLatin1Char(' ')), text);
    }

    void longMixedTextsNeverExceedSixRunsAndKeepEveryWord()
    {
        QStringList words;
        // The words cycle through Arabic, plain Latin and accented Latin, and the number makes
        // each one unique, so a lost or swapped word shows up in the final comparison.
        for (int i = 0; i < 200; ++i)
            words << (i % 3 == 0 ? QStringLiteral("كلمة%1").arg(i) : i % 3 == 1 ? QStringLiteral("word%1").arg(i) : QStringLiteral("école%1").arg(i));
        const QString text = words.join(QLatin1Char(' '));
        const QList<WordLang> merged = mergeRuns(splitIntoRuns(text));
        QVERIFY(merged.size() <= maxRuns);
        QStringList texts;
        for (const WordLang &run : merged)
            texts << run.text;
        QCOMPARE(texts.join(QLatin1Char(' ')), text);
    }

    void markupIsOneDialogPerRun()
    {
        QCOMPARE(dialogMarkup({{QStringLiteral("Hello"), LangChat::en}, {QStringLiteral("مرحبا بكم"), LangChat::ar}}),
                 dialog("Christopher", QStringLiteral("Hello")) + dialog("Hamed", QStringLiteral("مرحبا بكم")));
        // Written out in full rather than through dialog(), so a mistake in that helper cannot
        // hide behind itself.
        QCOMPARE(dialogMarkup({{QStringLiteral("one language only"), LangChat::en}}),
                 QStringLiteral("<dialog voice ='Christopher' emotion='0' speed='1.0'>one language only</dialog>"));
    }

    void voiceOfEachLanguage_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("voice");
        const std::pair<const char *, const char *> table[] = {
            {"ar", "Hamed"}, {"es", "Arnau"}, {"en", "Christopher"}, {"fr", "Bernard"}, {"tr", "Erdogan"},  {"de", "Jonas"},
            {"hi", "Chandr"}, {"ru", "Daniil"}, {"zh", "Yunzhe"},    {"ur", "Salman"},  {"tw", "Willem"}, {"", "Hamed"},
        };
        for (const auto &[lang, voice] : table)
            QTest::newRow(*lang ? lang : "none") << QString::fromLatin1(lang) << QString::fromLatin1(voice);
    }
    void voiceOfEachLanguage()
    {
        QFETCH(QString, lang);
        QFETCH(QString, voice);
        QCOMPARE(voiceFor(langChatFromName(lang)), voice);
    }

    void languageNamesFromTheTranslationClient_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("lang");
        // Names without an entry of their own end at ar, as Japanese does. Only the simplified
        // form of Chinese maps to zh, and "Automatic" counts as hi.
        const std::pair<const char *, const char *> table[] = {
            {"English", "en"},  {"Arabic", "ar"}, {"French", "fr"}, {"Spanish", "es"}, {"German", "de"},
            {"Turkish", "tr"},  {"Russian", "ru"}, {"twi", "tw"},   {"Chinese Simplified", "zh"},
            {"Urdu", "ur"},     {"Automatic", "hi"}, {"Hindi", "hi"}, {"Japanese", "ar"}, {"Chinese Traditional", "ar"},
        };
        for (const auto &[name, lang] : table)
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(lang);
    }
    void languageNamesFromTheTranslationClient()
    {
        QFETCH(QString, name);
        QFETCH(QString, lang);
        QCOMPARE(langChatName(languageOfName(name)), lang);
    }

    void speechReplyRules_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("failure");
        QTest::newRow("escaped slashes decode") << QByteArray(R"({"status":1,"file":"https:\/\/speech.example\/t\/1.mp3"})")
                                                << QStringLiteral("https://speech.example/t/1.mp3") << QString();
        // The JSON text holds two backslashes before each slash, which decode to one. That
        // backslash is then turned into a slash too, so every separator comes out doubled.
        QTest::newRow("a literal backslash-slash doubles")
            << QByteArray(R"({"status":1,"file":"https:\\/\\/speech.example\\/1.mp3"})")
            << QStringLiteral("https:////speech.example//1.mp3") << QString();
        QTest::newRow("refused") << QByteArray(R"({"status":-1,"error":"Not enough balance","file":"x"})") << QString()
                                 << QStringLiteral("Not enough balance");
        // A refusal needs the number -1; the same value as a string is ignored and the file is
        // used.
        QTest::newRow("status -1 as text is no refusal") << QByteArray(R"({"status":"-1","file":"a.mp3"})")
                                                         << QStringLiteral("a.mp3") << QString();
        QTest::newRow("no file") << QByteArray(R"({"status":1})") << QString() << QStringLiteral("can not read voice");
        QTest::newRow("null file") << QByteArray(R"({"status":1,"file":null})") << QString() << QStringLiteral("can not read voice");
        QTest::newRow("not json") << QByteArray("<html>busy</html>") << QString() << QStringLiteral("FormatException");
        QTest::newRow("json array") << QByteArray("[1,2]") << QString() << QStringLiteral("FormatException");
    }
    void speechReplyRules()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, address);
        QFETCH(QString, failure);
        try {
            QCOMPARE(speechFileAddress(body), address);
            // Rows that expect a failure have an empty address, so a call that returned an empty
            // string instead of throwing would pass the comparison above; this check catches it.
            QVERIFY(failure.isEmpty());
        } catch (const TextError &error) {
            // The expected text is only a prefix, so details may follow it. The emptiness check is
            // needed because any text starts with an empty string, and a row that expects success
            // must not pass here.
            QVERIFY2(!failure.isEmpty() && error.text().startsWith(failure), qPrintable(error.text()));
        }
    }
};

QTEST_GUILESS_MAIN(TestReadAloudRuns)
#include "tst_read_aloud_runs.moc"
