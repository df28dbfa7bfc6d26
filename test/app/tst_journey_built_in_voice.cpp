#include "support/journey.h"
#include "support/pulse_audio_server.h"
#include "support/speaker_capture.h"

#include <QDir>
#include <QtTest>

namespace {

const QString completions = QStringLiteral("/v1/chat/completions");
const QString speech = QStringLiteral("/index.php");

// Spoken answers the app has written to its temporary folder.
int spokenFiles()
{
    int count = 0;
    const QDir temp = QDir::temp();
    for (const QString &folder : temp.entryList({QStringLiteral("tolvik-speech-*")}, QDir::Dirs))
        count += int(QDir(temp.filePath(folder)).entryList({QStringLiteral("*.wav")}, QDir::Files).size());
    return count;
}

// Reads the lowest answer aloud and records the speakers until it ends; the RMS amplitude heard.
double listenTo(Journey &journey, PulseAudioServer &pulse, const QPoint &readAloud, const QString &shot)
{
    SpeakerCapture capture;
    if (!capture.isRecording())
        qFatal("%s", qPrintable(capture.failure()));
    journey.app.clickAt(readAloud);
    if (!QTest::qWaitFor([&] { return pulse.isPlaying(); }, 30000)) {
        journey.app.saveScreenshot(shot + QStringLiteral("_silent"));
        return 0;
    }
    journey.app.saveScreenshot(shot);
    // The answer lasts some tens of seconds; the pieces follow one another without a long pause.
    QDeadlineTimer deadline(120000);
    int quietChecks = 0;
    while (quietChecks < 6 && !deadline.hasExpired()) {
        QTest::qWait(500);
        quietChecks = pulse.isPlaying() ? 0 : quietChecks + 1;
    }
    const double rms = capture.stopAndMeasureRms();
    if (rms < 0)
        qWarning().noquote() << capture.failure();
    return rms;
}

} // namespace

// Without a speech account the app reads a mixed Arabic-and-English answer with its built-in voice:
// sound comes out of the speakers, the speech service is never asked, and a second read plays the
// recording without synthesizing it again.
class TestJourneyBuiltInVoice : public QObject {
    Q_OBJECT
private slots:
    void readAnAnswerAloudWithoutASpeechService()
    {
        PulseAudioServer pulse;
        if (!pulse.isRunning())
            QFAIL(qPrintable(pulse.failure()));
        Journey journey(false, false);
        QVERIFY(journey.reachHome());
        AppUnderTest &app = journey.app;

        // The Arabic chat's introduction quotes English names among its Arabic words.
        app.clickAt(journey.smartCard());
        QVERIFY(journey.waitForChat(QStringLiteral("journey_built_in_voice_no_chat")));
        QTRY_COMPARE_WITH_TIMEOUT(journey.askedQuestions(completions).size(), 1, 10000);
        QVERIFY2(QTest::qWaitFor([&] { return journey.showsRegenerate(); }, 15000), "no introduction");
        const QString answer = journey.copyLastAnswer(QStringLiteral("journey_built_in_voice_not_copied"));
        QVERIFY2(answer.contains(QStringLiteral("روبوت")) && answer.contains(QStringLiteral("Tolvik")), qPrintable(answer));
        const QPoint readAloud = journey.lastAnswerReadAloudMark();
        QVERIFY(!readAloud.isNull());

        const int before = spokenFiles();
        const double first = listenTo(journey, pulse, readAloud, QStringLiteral("journey_built_in_voice_reading"));
        QVERIFY2(first > 0.01, qPrintable(QStringLiteral("RMS %1").arg(first)));
        QVERIFY(journey.requestsTo(speech).isEmpty());
        const int spoken = spokenFiles();
        QVERIFY2(spoken > before, "nothing was synthesized");

        // Again: the recording plays, nothing new is synthesized, the speech service is still not asked.
        const double second = listenTo(journey, pulse, readAloud, QStringLiteral("journey_built_in_voice_replay"));
        QVERIFY2(second > 0.01, qPrintable(QStringLiteral("RMS %1").arg(second)));
        QCOMPARE(spokenFiles(), spoken);
        QVERIFY(journey.requestsTo(speech).isEmpty());
    }
};

QTEST_MAIN(TestJourneyBuiltInVoice)
#include "tst_journey_built_in_voice.moc"
