/*
 * Checks the built-in voice from the language lookup down to the samples, with no chat involved.
 * The lookup, voice table, text cutter and WAV header are called directly and compared with fixed
 * expectations, while tests that need sound go through spoken(), which blocks until the
 * synthesizer's future is done. These share the synthesizer from instance(), so a stopped or
 * failed job is followed by an ordinary one to show that speech still works. Each _data slot fills
 * the rows for the slot of the same name, which Qt Test runs once a row.
 */
#include "core/speech/built_in_voice.h"
#include "core/speech/espeak_synthesizer.h"
#include "core/speech/speech_pieces.h"
#include "core/speech/wave_file.h"

#include <QtTest>
#include <cmath>

// Lets a LangChat travel through QVariant, which addColumn<LangChat> and QFETCH need; it has to
// stand at global scope, before the first use.
Q_DECLARE_METATYPE(LangChat)

namespace {

// Root mean square of native-endian 16-bit samples: 300 and -300 give sqrt(180000 / 2) = 300. An
// odd last byte is left out by the integer division, and an empty array gives 0 instead of a
// division by zero.
double rms(const QByteArray &samples)
{
    const auto *values = reinterpret_cast<const qint16 *>(samples.constData());
    const qsizetype count = samples.size() / 2;
    // Summed as double because a full-scale sample squared is already 32768 * 32768 = 2^30, so two
    // of them would overflow a 32-bit int.
    double sum = 0;
    for (qsizetype i = 0; i < count; ++i)
        sum += double(values[i]) * values[i];
    return count ? std::sqrt(sum / double(count)) : 0;
}

// Turns the asynchronous job into a plain call. An exception stored in the future is rethrown here
// on the test's thread, which unknownVoiceFails relies on; without a `stop` argument the job gets
// an empty pointer.
SpeechPcm spoken(const QString &text, const QString &voice, std::shared_ptr<std::atomic_bool> stop = {})
{
    QFuture<SpeechPcm> future = EspeakSynthesizer::instance().synthesize(text, voice, std::move(stop));
    future.waitForFinished();
    return future.result();
}

} // namespace

// The built-in voice: which voice reads a run, in which language a run is read without detection,
// how an answer is cut into pieces, and that espeak-ng really speaks.
class TestBuiltInVoice : public QObject {
    Q_OBJECT
private slots:
    void runLanguageFromScript_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("interface");
        QTest::addColumn<LangChat>("expected");
        const QString arabic = QStringLiteral("مرحبا بكم في التطبيق");
        const QString latin = QStringLiteral("Welcome to the app");
        QTest::newRow("Arabic script, Arabic interface") << arabic << "ar" << LangChat::ar;
        QTest::newRow("Arabic script, English interface") << arabic << "en" << LangChat::ar;
        QTest::newRow("Arabic script, Twi interface") << arabic << "tw" << LangChat::ar;
        QTest::newRow("Latin, English interface") << latin << "en" << LangChat::en;
        QTest::newRow("Latin, Turkish interface") << QStringLiteral("Uygulamaya hoş geldiniz") << "tr" << LangChat::tr;
        // Arabic has a voice, but not for Latin letters; Twi has none of its own.
        QTest::newRow("Latin, Arabic interface") << latin << "ar" << LangChat::en;
        QTest::newRow("Latin, Twi interface") << QStringLiteral("Akwaaba wɔ app no mu") << "tw" << LangChat::en;
        QTest::newRow("mostly Arabic with an English word") << QStringLiteral("استخدم Python للبرمجة") << "en" << LangChat::ar;
        // There is no letter here to tell a script by, so the interface language decides: Turkish
        // has a voice and is kept, while Twi in the next row falls back to English.
        QTest::newRow("digits and marks only, Turkish interface") << QStringLiteral("42 + 7 = 49") << "tr" << LangChat::tr;
        QTest::newRow("digits and marks only, Twi interface") << QStringLiteral("42 + 7 = 49") << "tw" << LangChat::en;
        QTest::newRow("Chinese") << QStringLiteral("你好世界") << "en" << LangChat::zh;
        QTest::newRow("Hindi") << QStringLiteral("नमस्ते दुनिया") << "ar" << LangChat::hi;
        QTest::newRow("Russian") << QStringLiteral("Привет мир") << "tr" << LangChat::ru;
    }
    void runLanguageFromScript()
    {
        QFETCH(QString, text);
        QFETCH(QString, interface);
        QFETCH(LangChat, expected);
        QCOMPARE(built_in_voice::languageOfRunScript(text, interface), expected);
    }

    void voiceTable_data()
    {
        QTest::addColumn<LangChat>("lang");
        QTest::addColumn<QString>("voice");
        QTest::addColumn<LangChat>("spokenAs");
        QTest::newRow("ar") << LangChat::ar << "ar" << LangChat::ar;
        QTest::newRow("en") << LangChat::en << "en" << LangChat::en;
        QTest::newRow("tr") << LangChat::tr << "tr" << LangChat::tr;
        QTest::newRow("tw is read in English") << LangChat::tw << "en" << LangChat::en;
        QTest::newRow("es") << LangChat::es << "es" << LangChat::es;
        QTest::newRow("fr") << LangChat::fr << "fr" << LangChat::fr;
        QTest::newRow("de") << LangChat::de << "de" << LangChat::de;
        QTest::newRow("hi") << LangChat::hi << "hi" << LangChat::hi;
        QTest::newRow("ru") << LangChat::ru << "ru" << LangChat::ru;
        // The voice's name need not be the language's code: Chinese is asked for as cmn, yet
        // spokenAs stays zh.
        QTest::newRow("zh") << LangChat::zh << "cmn" << LangChat::zh;
        QTest::newRow("ur") << LangChat::ur << "ur" << LangChat::ur;
    }
    void voiceTable()
    {
        QFETCH(LangChat, lang);
        QFETCH(QString, voice);
        QFETCH(LangChat, spokenAs);
        QCOMPARE(built_in_voice::voiceFor(lang).name, voice);
        QCOMPARE(built_in_voice::voiceFor(lang).spokenAs, spokenAs);
    }

    void everyVoiceOfTheTableSpeaks_data()
    {
        QTest::addColumn<LangChat>("lang");
        QTest::addColumn<QString>("text");
        QTest::newRow("ar") << LangChat::ar << QStringLiteral("مرحبا بكم، كيف حالكم اليوم؟");
        QTest::newRow("en") << LangChat::en << QStringLiteral("Hello, how are you today?");
        QTest::newRow("tr") << LangChat::tr << QStringLiteral("Merhaba, bugün nasılsınız?");
        QTest::newRow("tw") << LangChat::tw << QStringLiteral("Ɛte sɛn? Me ho yɛ.");
        QTest::newRow("es") << LangChat::es << QStringLiteral("Hola, ¿cómo estás?");
        QTest::newRow("fr") << LangChat::fr << QStringLiteral("Bonjour, comment ça va?");
        QTest::newRow("de") << LangChat::de << QStringLiteral("Guten Tag, wie geht's?");
        QTest::newRow("hi") << LangChat::hi << QStringLiteral("नमस्ते, आप कैसे हैं?");
        QTest::newRow("ru") << LangChat::ru << QStringLiteral("Привет, как дела?");
        QTest::newRow("zh") << LangChat::zh << QStringLiteral("你好，你今天好吗？");
        QTest::newRow("ur") << LangChat::ur << QStringLiteral("آپ کیسے ہیں؟");
    }
    // Non-silent speech of a sensible length: at least half a second, well above the noise floor.
    void everyVoiceOfTheTableSpeaks()
    {
        QFETCH(LangChat, lang);
        QFETCH(QString, text);
        const SpeechPcm pcm = spoken(text, built_in_voice::voiceFor(lang).name);
        QVERIFY(pcm.sampleRate > 8000);
        // Two bytes a sample: at a rate of 22050, for instance, more than 11025 samples are
        // needed, which is 22050 bytes. On failure the byte count is printed.
        QVERIFY2(pcm.samples.size() / 2 > pcm.sampleRate / 2, qPrintable(QString::number(pcm.samples.size())));
        // Catches a buffer of the right length that is silent or nearly so; 300 is about 1% of the
        // 16-bit peak of 32767.
        QVERIFY2(rms(pcm.samples) > 300, qPrintable(QString::number(rms(pcm.samples))));
    }

    void stoppedSynthesisEndsEarly()
    {
        const QString longText = QStringLiteral("This sentence is spoken again and again. ").repeated(40);
        // The flag is already true before the job starts, so no samples at all are expected, not
        // just fewer.
        auto stop = std::make_shared<std::atomic_bool>(true);
        QVERIFY(spoken(longText, QStringLiteral("en"), stop).samples.isEmpty());
        QVERIFY(!spoken(longText.left(80), QStringLiteral("en")).samples.isEmpty());
    }

    void unknownVoiceFails()
    {
        QVERIFY_THROWS_EXCEPTION(std::exception, spoken(QStringLiteral("hello"), QStringLiteral("no-such-voice")));
        // The synthesizer goes on working after a failed job.
        QVERIFY(!spoken(QStringLiteral("hello"), QStringLiteral("en")).samples.isEmpty());
    }

    void waveHeaderDescribesTheSamples()
    {
        // 44100 data bytes at 22050 samples a second, which is one second of 16-bit mono.
        const QByteArray header = waveHeader(44100, 22050);
        QCOMPARE(header.size(), 44);
        QVERIFY(header.startsWith("RIFF") && header.mid(8, 8) == "WAVEfmt " && header.mid(36, 4) == "data");
        // The RIFF size leaves out the first 8 bytes: 44 - 8 = 36 bytes of header plus the data,
        // 44136.
        QCOMPARE(qFromLittleEndian<quint32>(header.constData() + 4), quint32(36 + 44100));
        QCOMPARE(qFromLittleEndian<quint16>(header.constData() + 22), quint16(1));      // mono
        QCOMPARE(qFromLittleEndian<quint32>(header.constData() + 24), quint32(22050));  // samples a second
        QCOMPARE(qFromLittleEndian<quint32>(header.constData() + 28), quint32(44100));  // bytes a second
        QCOMPARE(qFromLittleEndian<quint16>(header.constData() + 34), quint16(16));
        QCOMPARE(qFromLittleEndian<quint32>(header.constData() + 40), quint32(44100));
    }

    void piecesKeepEveryWordInOrder_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("sentences") << QStringLiteral("The first sentence is here. And a second one follows it! Is there a third? Yes. ").repeated(30);
        QTest::newRow("no sentence end") << QStringLiteral("word ").repeated(700);
        QTest::newRow("one long word") << QStringLiteral("x").repeated(1000);
        QTest::newRow("Arabic") << QStringLiteral("هذه جملة عربية طويلة نسبيا؟ وهذه جملة أخرى. ").repeated(40);
        // Each emoji is two QChars, and the first one takes indexes 159 and 160, so a cut after
        // 160 QChars would split its surrogate pair.
        QTest::newRow("emoji at the cut") << QString(QStringLiteral("a").repeated(159) + QStringLiteral("😀").repeated(200));
        QTest::newRow("short") << QStringLiteral("Just a few words.");
    }
    void piecesKeepEveryWordInOrder()
    {
        QFETCH(QString, text);
        const QList<WordLang> pieces = speech_pieces::cut({{text, LangChat::en}});
        QVERIFY(!pieces.isEmpty());
        QVERIFY(pieces.first().text.size() <= speech_pieces::firstPieceChars);
        QString joined;
        for (const WordLang &piece : pieces) {
            QVERIFY(piece.text.size() <= speech_pieces::pieceChars);
            // Has to come before the next check, as front() and back() need a non-empty string.
            QVERIFY(!piece.text.isEmpty());
            QVERIFY(!piece.text.front().isLowSurrogate() && !piece.text.back().isHighSurrogate());
            QCOMPARE(piece.lang, LangChat::en);
            joined += piece.text;
        }
        // Cutting may drop the spaces between pieces, so whitespace is taken out of both sides; a
        // lost, doubled or moved word still shows.
        QString expected = text;
        expected.remove(QRegularExpression(QStringLiteral("\\s")));
        joined.remove(QRegularExpression(QStringLiteral("\\s")));
        QCOMPARE(joined, expected);
    }

    void piecesEndAtSentencesAndKeepTheirRunsLanguage()
    {
        const QString first = QStringLiteral("This is the opening sentence of a long answer, written to be read aloud.");
        const QString second = QStringLiteral("It goes on for a while, so that it needs more than one piece.");
        const QString third = QStringLiteral("The third sentence no longer fits into the first piece");
        const QString arabic = QStringLiteral("وهذا نص عربي قصير.");
        const QString english = first + QLatin1Char(' ') + second + QLatin1Char(' ') + third;
        const QList<WordLang> pieces = speech_pieces::cut({{english, LangChat::en}, {arabic, LangChat::ar}});
        // The first two sentences take 72 + 1 + 61 = 134 characters and the third would make it
        // 189, so the cut falls at the sentence end and drops the space there. The short third
        // sentence is still not joined to the Arabic, because a piece has one language.
        QCOMPARE(pieces, (QList<WordLang>{{first + QLatin1Char(' ') + second, LangChat::en},
                                          {third, LangChat::en},
                                          {arabic, LangChat::ar}}));
    }
};

QTEST_GUILESS_MAIN(TestBuiltInVoice)
#include "tst_built_in_voice.moc"
