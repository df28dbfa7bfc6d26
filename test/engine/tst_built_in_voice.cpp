/*
 * Tests reading text aloud with espeak-ng from both ends. The choice of language and voice, the
 * cutting of text and the reading of wave data are plain functions compared with fixed rows, while
 * the synthesizer is run against the real program, which must therefore be installed. Each `_data`
 * slot fills the rows that Qt Test hands one by one to the slot of the same name. The helpers turn
 * a job's future into a plain sound or an error text. The process tests share the PATH variable
 * and this process's children, so each puts PATH back and checks that no child is left.
 */
#include "core/speech/built_in_voice.h"
#include "core/speech/espeak_synthesizer.h"
#include "core/speech/speech_pieces.h"
#include "core/speech/wave_file.h"
#include "core/text_error.h"
#include "support/child_processes.h"
#include "test_paths.h"

#include <QtTest>
#include <cmath>

// The test tables hold their cells as meta types, so the enum has to be one. The macro belongs
// outside any namespace.
Q_DECLARE_METATYPE(LangChat)

namespace {

const QString program = QStringLiteral("espeak-ng");

// Root mean square of 16-bit little-endian samples: 300 and -300 give 300, where a plain mean
// would give 0. An odd last byte is left out by the halving, and no samples give 0 instead of a
// division by zero.
double rms(const QByteArray &samples)
{
    const qsizetype count = samples.size() / 2;
    double sum = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const double value = qFromLittleEndian<qint16>(samples.constData() + 2 * i);
        sum += value * value;
    }
    return count ? std::sqrt(sum / double(count)) : 0;
}

// Blocks without running an event loop, so the job has to get on without this thread's help. A job
// that failed throws its error here.
SpeechPcm spoken(EspeakSynthesizer &synthesizer, const QString &text, const QString &voice)
{
    QFuture<SpeechPcm> future = synthesizer.synthesize(text, voice);
    future.waitForFinished();
    return future.result();
}

// For a single job: the synthesizer lives until the result has been taken, since destroying it
// earlier would stop the job.
SpeechPcm spoken(const QString &text, const QString &voice)
{
    EspeakSynthesizer synthesizer;
    return spoken(synthesizer, text, voice);
}

// Gives the error text of a failed job and an empty string for one that succeeded. The wait stands
// inside the try as well because it already rethrows the job's exception; anything but a TextError
// passes through.
QString failureOfJob(QFuture<SpeechPcm> future)
{
    try {
        future.waitForFinished();
        future.result();
    } catch (const TextError &error) {
        return error.text();
    }
    return {};
}

// Sets PATH for the life of the object.
class PathSetting {
public:
    // The old value is saved in the initializer, before the body overwrites it.
    explicit PathSetting(const QString &path) : m_before(qgetenv("PATH")) { qputenv("PATH", path.toLocal8Bit()); }
    ~PathSetting() { qputenv("PATH", m_before); }

private:
    QByteArray m_before;
};

// A folder holding an `espeak-ng` that never ends: it stops itself until it is killed.
class StallingProgram {
public:
    // The shell sends SIGSTOP to itself ($$ is its own process id). A stopped process leaves a
    // polite SIGTERM pending and ends on SIGKILL, so a synthesizer that only asked the program to
    // end would hang here.
    StallingProgram()
    {
        QFile script(m_folder.filePath(program));
        if (script.open(QIODevice::WriteOnly))
            script.write("#!/bin/sh\nkill -STOP $$\n");
        // Closing writes the buffered text out, and Linux refuses to run a file that is still open
        // for writing.
        script.close();
        // Without the execute permission a search through PATH would pass this file over.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString folder() const { return m_folder.path(); }

private:
    // Deletes the folder and the script with the object, so the object must outlive every PATH
    // that names the folder.
    QTemporaryDir m_folder;
};

QByteArray readTestFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// 1000 is 0x03E8 and becomes the bytes E8 03. The explicit length keeps zero bytes, so a sample of
// 0 still takes two.
QByteArray le16(qint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    return {bytes, 2};
}

} // namespace

// The built-in voice: which voice reads a run, in which language a run is read without detection,
// how an answer is cut into pieces, and that espeak-ng really speaks.
class TestBuiltInVoice : public QObject {
    Q_OBJECT
private slots:
    // The rows fix an order of precedence: a script that points to a language wins over the
    // interface. For Latin letters, or no letters at all, the interface language is taken if its
    // voice can read them, otherwise English.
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
        // 13 Arabic letters stand against 6 Latin ones, so a single foreign word must not turn the
        // whole run.
        QTest::newRow("mostly Arabic with an English word") << QStringLiteral("استخدم Python للبرمجة") << "en" << LangChat::ar;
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
        // The program's name for Mandarin differs from the enum's, while the language spoken stays
        // zh.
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

    // Covers the same languages as voiceTable_data; one added there needs a sentence here to show
    // that the installed program really has its voice.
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
        // Two bytes make a sample, so at 22050 Hz this asks for more than 11025 samples, or 22050
        // bytes.
        QVERIFY2(pcm.samples.size() / 2 > pcm.sampleRate / 2, qPrintable(QString::number(pcm.samples.size())));
        // 300 is about one percent of the full 16-bit range: far below normal speech, yet more
        // than silence would give.
        QVERIFY2(rms(pcm.samples) > 300, qPrintable(QString::number(rms(pcm.samples))));
    }

    // The running program is killed at once, whether it would end soon (the real one on a long text) or
    // never (a stand-in that stops itself), and reaped: no child is left, not even a zombie.
    void stoppingKillsTheRunningProgram_data()
    {
        QTest::addColumn<bool>("stalling");
        QTest::addColumn<bool>("destroy");
        QTest::newRow("stop, espeak-ng on a long text") << false << false;
        QTest::newRow("stop, a program that never ends") << true << false;
        QTest::newRow("destroying, espeak-ng on a long text") << false << true;
        QTest::newRow("destroying, a program that never ends") << true << true;
    }
    void stoppingKillsTheRunningProgram()
    {
        QFETCH(bool, stalling);
        QFETCH(bool, destroy);
        // Made for every row but put on PATH only for the stalling ones. Locals go in reverse
        // order, so the synthesizer ends first, then PATH is restored, and the folder is deleted
        // last.
        const StallingProgram stand;
        const PathSetting path(stalling ? stand.folder() + QLatin1Char(':') + qEnvironmentVariable("PATH")
                                        : qEnvironmentVariable("PATH"));
        auto synthesizer = std::make_unique<EspeakSynthesizer>();
        // 41 characters a thousand times, 41000 in all, keep the real program busy long enough to
        // be caught running.
        const QString longText = QStringLiteral("This sentence is spoken again and again. ").repeated(1000);
        QFuture<SpeechPcm> future = synthesizer->synthesize(longText, QStringLiteral("en"));
        // Stopping before the child exists would test a job that never started, not the killing of
        // a program.
        QTRY_VERIFY_WITH_TIMEOUT(!childProcessesNamed(program).isEmpty(), 30000);
        if (destroy) {
            // Gone with its owner: nothing left to wait for.
            synthesizer.reset();
            // The destructor itself has to finish the future; a caller still holding it would
            // otherwise wait forever.
            QVERIFY(future.isFinished());
        } else {
            QFutureWatcher<SpeechPcm> watcher;
            // The spy is connected before the watcher gets its future, so the signal cannot be
            // missed. Unlike destruction, stop() may return before the job has ended, and the wait
            // below runs the event loop that delivers the signal.
            QSignalSpy finished(&watcher, &QFutureWatcherBase::finished);
            watcher.setFuture(future);
            synthesizer->stop();
            QVERIFY(future.isFinished() || finished.wait(30000));
        }
        // A stopped job must still deliver a result, an empty sound, and not an error: result()
        // would throw that here.
        QVERIFY(future.result().samples.isEmpty());
        QCOMPARE(childProcessesNamed(program), QList<qint64>());
        // A stopped synthesizer starts nothing more.
        if (synthesizer) {
            QVERIFY(spoken(*synthesizer, QStringLiteral("hello"), QStringLiteral("en")).samples.isEmpty());
            QCOMPARE(childProcessesNamed(program), QList<qint64>());
        }
    }

    // A failed job says what went wrong, and the next one speaks.
    void failuresAreToldAndTheSynthesizerGoesOn_data()
    {
        QTest::addColumn<QString>("voice");
        QTest::addColumn<bool>("onPath");
        QTest::addColumn<QString>("told");
        // The program takes a name it lacks as its prefix's voice ("no-such" is Norwegian), so an unknown one has none.
        QTest::newRow("unknown voice") << "zz" << true << "voice does not exist";
        QTest::newRow("no espeak-ng on PATH") << "en" << false << "needs the espeak-ng program, which is not installed";
    }
    void failuresAreToldAndTheSynthesizerGoesOn()
    {
        QFETCH(QString, voice);
        QFETCH(bool, onPath);
        QFETCH(QString, told);
        EspeakSynthesizer synthesizer;
        {
            // An empty folder as the whole PATH hides the installed program. The inner block ends
            // before the next job, which needs the real PATH again.
            const QTemporaryDir empty;
            const PathSetting path(onPath ? qEnvironmentVariable("PATH") : empty.path());
            // A job that wrongly succeeds gives an empty text, which does not contain the expected
            // words either, so the check below fails then too.
            const QString failure = failureOfJob(synthesizer.synthesize(QStringLiteral("hello"), voice));
            QVERIFY2(failure.contains(told), qPrintable(failure));
        }
        // The same object speaks again: a failure, unlike stop(), must not end its use.
        QVERIFY(!spoken(synthesizer, QStringLiteral("hello"), QStringLiteral("en")).samples.isEmpty());
        QCOMPARE(childProcessesNamed(program), QList<qint64>());
    }

    // What the program writes to a pipe: a header whose sizes are placeholders, then the samples to the end.
    void soundOfWaveTakesTheSamplesAfterTheHeader_data()
    {
        QTest::addColumn<QByteArray>("wave");
        QTest::addColumn<QByteArray>("samples");
        QTest::addColumn<int>("sampleRate");
        // Includes both ends of the signed 16-bit range. The recorded file has to hold exactly
        // these six samples, 12 bytes, after its 44-byte header.
        const QByteArray samples = le16(0) + le16(1000) + le16(-1000) + le16(32767) + le16(-32768) + le16(12345);
        const QByteArray piped = readTestFile(QStringLiteral(TOLVIK_TEST_DATA "/speech/espeak_pipe_header.wav"));
        QTest::newRow("placeholder sizes, from espeak-ng") << piped << samples << 22050;
        // The 13th byte is half a sample and has to be dropped.
        QTest::newRow("placeholder sizes, cut inside a sample") << piped + QByteArray(1, '\x7f') << samples << 22050;
        // A rate other than 22050 shows that it is read from the header and not assumed.
        QTest::newRow("true sizes, rate from the header") << waveHeader(samples.size(), 16000) + samples << samples << 16000;
        // The header announces 4 bytes, so the first two samples count and everything behind them
        // is not sound.
        QTest::newRow("true sizes, something after the samples")
            << waveHeader(4, 22050) + samples + QByteArray("LIST\0\0\0\0") << samples.left(4) << 22050;
        QByteArray listFirst = waveHeader(samples.size(), 22050);
        // Offset 36 is where the data chunk starts, after 12 bytes of RIFF header and 24 of format
        // chunk. The new chunk takes 8 + 3 + 1 = 12 bytes; a reader that skipped 3 bytes of
        // content instead of 4 would miss the data chunk. The length is given because the bytes
        // contain zeros.
        listFirst.insert(36, QByteArray("LIST\x03\0\0\0abc\0", 12)); // an odd-sized chunk is padded to even
        QTest::newRow("another chunk before the samples") << listFirst + samples << samples << 22050;
        // A sound without samples is valid as long as its header is whole.
        QTest::newRow("header only") << piped.left(44) << QByteArray() << 22050;
    }
    void soundOfWaveTakesTheSamplesAfterTheHeader()
    {
        QFETCH(QByteArray, wave);
        QFETCH(QByteArray, samples);
        QFETCH(int, sampleRate);
        const SpeechPcm pcm = soundOfWave(wave);
        QCOMPARE(pcm.samples, samples);
        QCOMPARE(pcm.sampleRate, sampleRate);
    }

    void soundOfWaveRefusesOtherData_data()
    {
        QTest::addColumn<QByteArray>("wave");
        const QByteArray piped = readTestFile(QStringLiteral(TOLVIK_TEST_DATA "/speech/espeak_pipe_header.wav"));
        // Each copy spoils one field of a good header: the channel count at offset 22, the bits
        // per sample at 34, the four-byte sample rate at 24.
        QByteArray stereo = piped;
        stereo[22] = 2;
        QByteArray eightBit = piped;
        eightBit[34] = 8;
        QByteArray noRate = piped;
        noRate.replace(24, 4, QByteArray(4, '\0'));
        QTest::newRow("nothing") << QByteArray();
        QTest::newRow("an error message") << QByteArray("Error: The specified espeak-ng voice does not exist.\n");
        // 30 bytes end in the middle of the format chunk, whereas the 36 of the last row hold all
        // of it and lack the data chunk.
        QTest::newRow("header cut short") << piped.left(30);
        QTest::newRow("stereo") << stereo;
        QTest::newRow("8-bit") << eightBit;
        QTest::newRow("no sample rate") << noRate;
        QTest::newRow("no data chunk") << piped.left(36);
    }
    void soundOfWaveRefusesOtherData()
    {
        QFETCH(QByteArray, wave);
        QVERIFY_THROWS_EXCEPTION(TextError, soundOfWave(wave));
    }

    void waveHeaderDescribesTheSamples()
    {
        // The first number is in bytes: 22050 mono samples of two bytes, one second of sound. That
        // is why the data size and the bytes a second are both 44100 below.
        const QByteArray header = waveHeader(44100, 22050);
        QCOMPARE(header.size(), 44);
        QVERIFY(header.startsWith("RIFF") && header.mid(8, 8) == "WAVEfmt " && header.mid(36, 4) == "data");
        // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the samples.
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
        // Offers no blank to cut at, so the word itself has to be divided.
        QTest::newRow("one long word") << QStringLiteral("x").repeated(1000);
        QTest::newRow("Arabic") << QStringLiteral("هذه جملة عربية طويلة نسبيا؟ وهذه جملة أخرى. ").repeated(40);
        // An emoji takes two UTF-16 units. After 159 letters the first one fills indices 159 and
        // 160, so a cut after 160 units would split it.
        QTest::newRow("emoji at the cut") << QString(QStringLiteral("a").repeated(159) + QStringLiteral("😀").repeated(200));
        QTest::newRow("short") << QStringLiteral("Just a few words.");
    }
    void piecesKeepEveryWordInOrder()
    {
        QFETCH(QString, text);
        const QList<WordLang> pieces = speech_pieces::cut({{text, LangChat::en}});
        QVERIFY(!pieces.isEmpty());
        // The first piece has a limit of its own, checked apart from the one for all pieces.
        QVERIFY(pieces.first().text.size() <= speech_pieces::firstPieceChars);
        QString joined;
        for (const WordLang &piece : pieces) {
            QVERIFY(piece.text.size() <= speech_pieces::pieceChars);
            QVERIFY(!piece.text.isEmpty());
            // A piece that starts with a low surrogate or ends with a high one has had a character
            // cut in half.
            QVERIFY(!piece.text.front().isLowSurrogate() && !piece.text.back().isHighSurrogate());
            QCOMPARE(piece.lang, LangChat::en);
            joined += piece.text;
        }
        QString expected = text;
        // Blanks at a cut may be dropped, so both sides are compared without white space. This
        // proves the words and their order, not the spacing.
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
        // The first two sentences with their blank make 72 + 1 + 61 = 134 characters, and the
        // third would bring them to 134 + 1 + 54 = 189. The expected cut holds only while
        // firstPieceChars lies from 134 to 188; another limit needs other sentences.
        const QString english = first + QLatin1Char(' ') + second + QLatin1Char(' ') + third;
        const QList<WordLang> pieces = speech_pieces::cut({{english, LangChat::en}, {arabic, LangChat::ar}});
        // The third sentence has no full stop and ends with its run. The short Arabic run stays a
        // piece of its own, because a piece carries one language.
        QCOMPARE(pieces, (QList<WordLang>{{first + QLatin1Char(' ') + second, LangChat::en},
                                          {third, LangChat::en},
                                          {arabic, LangChat::ar}}));
    }
};

// Runs without a display, but still with an application object, whose event loop the wait for a
// stopped job needs.
QTEST_GUILESS_MAIN(TestBuiltInVoice)
#include "tst_built_in_voice.moc"
