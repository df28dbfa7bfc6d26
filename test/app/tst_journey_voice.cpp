#include "support/journey.h"
#include "support/pulse_audio_server.h"

#include <QtTest>

namespace {

const QString completions = QStringLiteral("/v1/chat/completions");
const QString transcriptions = QStringLiteral("/v1/audio/transcriptions");
const QString speech = QStringLiteral("/index.php");
const QString translation = QStringLiteral("/translate_a/single");
const QString transcript = QStringLiteral("What is the tallest mountain in the world?");

constexpr QRgb recordingPanel = 0xFF8D1717;
constexpr QRgb recordingMic = 0xFFED1B36;

// The row through the middle of the input box, across the whole window.
QRect inputRow(const Journey &journey)
{
    return {0, journey.messageField().y() - 3, journey.window().width(), 6};
}

// The recording bar's elapsed time: between the red panel and the bar's start side (the right in Arabic).
QRect elapsedTimeArea(const Journey &journey)
{
    const QList<QPoint> panel = journey.app.findColour(inputRow(journey), recordingPanel, 6);
    int panelEnd = 0;
    for (const QPoint &p : panel)
        panelEnd = std::max(panelEnd, p.x());
    const int y = journey.messageField().y();
    return {panelEnd + 2, y - 14, journey.window().width() - panelEnd - 4, 28};
}

// Black pixels along the input box: the field's text (the buttons' faces are lighter, the hint grey).
int fieldTextPixels(const Journey &journey)
{
    const int y = journey.messageField().y();
    return int(journey.app.findColour(QRect(0, y - 12, journey.window().width(), 24), 0xFF000000, 30).size());
}

QList<QByteArray> formFieldNames(const QJsonValue &request)
{
    QList<QByteArray> names;
    const QByteArray body = request[QStringLiteral("body")].toString().toUtf8();
    for (qsizetype at = body.indexOf("name=\""); at >= 0; at = body.indexOf("name=\"", at + 1)) {
        const qsizetype start = at + 6;
        names << body.mid(start, body.indexOf('"', start) - start);
    }
    return names;
}

} // namespace

// A person speaks a question to the smart assistant, gets it answered, and has the answer read aloud twice.
class TestJourneyVoice : public QObject {
    Q_OBJECT
private slots:
    void askBySpeakingAndListen()
    {
        // Before the app: it finds the microphone and the speakers through the environment it inherits.
        PulseAudioServer pulse;
        if (!pulse.isRunning())
            QFAIL(qPrintable(pulse.failure()));
        Journey journey;
        QVERIFY(journey.reachHome());
        AppUnderTest &app = journey.app;

        app.clickAt(journey.smartCard());
        QVERIFY(journey.waitForChat(QStringLiteral("journey_voice_no_chat")));
        QTRY_COMPARE_WITH_TIMEOUT(journey.askedQuestions(completions).size(), 1, 10000);
        QVERIFY2(QTest::qWaitFor([&] { return journey.showsRegenerate(); }, 15000), "no introduction");
        const int emptyField = fieldTextPixels(journey);

        // Held down: after a long press the recording bar covers the field and the button turns red.
        const QPoint mic = journey.micButton();
        app.mouseDown(mic);
        if (!QTest::qWaitFor([&] { return !app.findColour(inputRow(journey), recordingPanel, 6).isEmpty(); }, 10000)) {
            app.mouseUp();
            app.saveScreenshot(QStringLiteral("journey_voice_no_recording_bar"));
            QFAIL("no recording bar");
        }
        QVERIFY(app.waitForColourIn(QRect(mic - QPoint(12, 12), QSize(24, 24)), recordingMic,
                                    QStringLiteral("journey_voice_mic_not_red"), 10000, 30));
        // The elapsed time counts on, second by second: two changes are two ticks.
        const QRect elapsed = elapsedTimeArea(journey);
        QImage shown = app.grab(elapsed);
        for (int tick = 0; tick < 2; ++tick) {
            const bool changed = QTest::qWaitFor([&] { return app.grab(elapsed) != shown; }, 5000);
            if (!changed) {
                app.mouseUp();
                app.saveScreenshot(QStringLiteral("journey_voice_time_stands"));
                QFAIL("the elapsed time does not count");
            }
            shown = app.grab(elapsed);
        }
        app.saveScreenshot(QStringLiteral("journey_voice_recording"));
        QVERIFY(journey.requestsTo(transcriptions).isEmpty());
        app.mouseUp();

        // Released: the recording goes to be transcribed and its text lands in the field.
        QVERIFY(journey.waitForRequests(transcriptions, 1));
        const QList<QByteArray> fields = formFieldNames(journey.requestsTo(transcriptions).first());
        QVERIFY2(fields.contains("file") && fields.contains("model"), fields.join(',').constData());
        QVERIFY2(QTest::qWaitFor([&] { return app.findColour(inputRow(journey), recordingPanel, 6).isEmpty(); }, 10000),
                 "the recording bar stays");
        QVERIFY2(QTest::qWaitFor([&] { return fieldTextPixels(journey) > emptyField + 100; }, 10000),
                 "no transcript in the field");
        QCOMPARE(journey.askedQuestions(completions).size(), 1);
        app.saveScreenshot(QStringLiteral("journey_voice_transcript"));

        // A few seconds later it is sent by itself and answered.
        QTRY_COMPARE_WITH_TIMEOUT(journey.askedQuestions(completions).size(), 2, 15000);
        QCOMPARE(journey.askedQuestions(completions).last(), transcript);
        QVERIFY2(QTest::qWaitFor([&] { return journey.showsUserMessage() && journey.showsRegenerate(); }, 15000),
                 "no answer");
        QCOMPARE(journey.copyLastAnswer(QStringLiteral("journey_voice_answer_not_copied")), QStringLiteral("Answer: ") + transcript);
        app.saveScreenshot(QStringLiteral("journey_voice_answer"));

        // Read aloud: the answer's language is looked up, it is spoken, and the audio is fetched to play.
        const QPoint readAloud = journey.lastAnswerReadAloudMark();
        QVERIFY(!readAloud.isNull());
        app.clickAt(readAloud);
        QVERIFY(journey.waitForRequests(speech, 1));
        QVERIFY(!journey.requestsTo(translation).isEmpty());
        const QJsonValue spoken = journey.requestsTo(speech).first();
        QCOMPARE(formFieldNames(spoken), (QList<QByteArray>{"token", "email", "voice", "text", "format"}));
        QVERIFY(spoken[QStringLiteral("body")].toString().contains(transcript));
        const QString audio = QStringLiteral("/texttomp3/1.mp3");
        QVERIFY2(journey.waitForRequests(audio, 1), "the spoken answer was not fetched");
        QVERIFY2(QTest::qWaitFor([&] { return pulse.isPlaying(); }, 10000), "the spoken answer does not play");
        app.saveScreenshot(QStringLiteral("journey_voice_reading"));
        QVERIFY2(QTest::qWaitFor([&] { return !pulse.isPlaying(); }, 10000), "the spoken answer plays on");

        // Again: the stored address plays, nothing is spoken anew.
        const int detections = int(journey.requestsTo(translation).size());
        app.clickAt(readAloud);
        QVERIFY2(QTest::qWaitFor([&] { return pulse.isPlaying(); }, 10000), "the second reading does not play");
        QCOMPARE(journey.requestsTo(speech).size(), 1);
        QCOMPARE(journey.requestsTo(translation).size(), detections);
    }
};

QTEST_MAIN(TestJourneyVoice)
#include "tst_journey_voice.moc"
