#include "support/chat_fixture.h"
#include "support/manual_voice_clock.h"
#include "support/voice_fixture.h"

#include "support/told_texts.h"

#include <QtTest>

namespace {

const QString transcript = QStringLiteral("What is the tallest mountain in the world?");
const QString transcriptionPath = QStringLiteral("/v1/audio/transcriptions");
const QString completions = QStringLiteral("/v1/chat/completions");
// The delete target in window coordinates; a pointer offset hits it after moving by (12, 45).
const QRectF deleteTarget(100, 100, 40, 40);
// The cancel icon is expected 80 above this rectangle's top-left corner, at (300, 620).
const QRectF micButton(300, 700, 40, 40);

// How a recording is brought to its end.
enum class Ending { release, recorderStopsBySelf, releaseOverDeleteTarget, deleteTargetPressed, heldPastTheLimit };

} // namespace

// Lets the enum be a column of the test data.
Q_DECLARE_METATYPE(Ending)

// Spoken questions through the chat: the recording timer, its endings, the transcript and the automatic send.
class TestChatVoice : public QObject {
    Q_OBJECT
    std::unique_ptr<StandIn> standIn;

    // A chat on the stand-in whose introduction has arrived, with the clock moved by the test.
    struct VoiceChat {
        explicit VoiceChat(const QString &baseUrl) : chat(VoiceFixture::settingsFor(baseUrl), QStringLiteral("en"))
        {
            // The chat keeps the address of the clock, so it has to be set before the first
            // recording and the clock must live as long as the chat.
            chat.bloc->setVoiceClock(&clock);
            // There is no window to measure, so the two keys are given fixed rectangles in place
            // of laid-out widgets.
            chat.state().cancelIconKey->attach([] { return deleteTarget; });
            chat.state().recordButtonKey->attach([] { return micButton; });
        }
        ManualVoiceClock clock; // outlives the chat's waits
        ChatFixture chat;

        const ChatState &state() const { return chat.state(); }
        FakeAudioRecorder &recorder() { return *chat.env.fakes().audioRecorder; }
        bool waitFor(const std::function<bool()> &condition) { return chat.waitFor(condition); }

        bool startRecording()
        {
            chat.bloc->add(RecordAudio{false});
            // Both are awaited, because a tick sent before the ticker runs would reach nobody.
            return waitFor([this] { return clock.runningTickers() == 1 && state().isPrepareAudio; });
        }
        // One second of recording, shown as `time`.
        bool tick(const QString &time)
        {
            clock.tick();
            // Waiting for the shown time keeps the test and the chat in step; ticks sent in a row
            // without it could not be matched to the times.
            return waitFor([&] { return state().timeRecord == time && state().isRecordAudio; });
        }
        // Waits until the chat has handled every event added before this call.
        bool settle()
        {
            if (!chat.settle())
                return false;
            chat.bloc->add(RestMassageError{});
            return waitFor([&] { return state().errorMassageInToast.isEmpty(); });
        }
        // The tick that sees the ending (once the events before it are handled); waits until the
        // recording has been put away.
        bool tickToEnd(bool transcribed)
        {
            // The ending event must be handled before the tick. Otherwise the tick would find the
            // recording still running and count one more second.
            if (!settle())
                return false;
            clock.tick();
            return waitFor([&] {
                // The release count is a total since the chat was made, so a test that records
                // twice has to set it back to 0 in between. A pending pause means a transcript is
                // waiting for its automatic send, which is expected only after a successful
                // transcription.
                return clock.runningTickers() == 0 && !state().isGetMassage && recorder().releases == 1
                       && clock.pausesWaiting() == (transcribed ? 1 : 0);
            });
        }
        // Whether some publication showed this toast (a toast lasts one publication).
        bool toasted(const QString &text) const
        {
            // Searches everything published since the chat began, so a text that was already shown
            // earlier also matches.
            const QList<ChatState> &states = chat.recorder->states();
            return std::any_of(states.begin(), states.end(), [&](const ChatState &s) { return s.errorMassageInToast == text; });
        }
        bool record(int seconds)
        {
            if (!startRecording())
                return false;
            // The number is padded to two digits, so the seventh second is awaited as "0:07". With
            // 0 seconds the loop is skipped and the recording is only prepared, and above 59 the
            // expected text would no longer be a time.
            for (int s = 1; s <= seconds; ++s) {
                if (!tick(QStringLiteral("0:%1").arg(s, 2, 10, QLatin1Char('0'))))
                    return false;
            }
            return true;
        }
    };

    std::unique_ptr<VoiceChat> introduced()
    {
        // Kept on the heap and handed on by pointer, since the chat refers to the clock inside the
        // same object and moving the object would break that.
        auto voice = std::make_unique<VoiceChat>(standIn->baseUrl());
        if (!voice->chat.waitForMessages(1))
            return nullptr;
        // Forgets the requests made for the introduction, so that the counts below concern the
        // spoken question only.
        standIn->reset();
        return voice;
    }
    int transcriptions() { return int(chatRequests(*standIn, transcriptionPath).size()); }

private slots:
    void initTestCase()
    {
        standIn = std::make_unique<StandIn>();
        QVERIFY(standIn->isRunning());
    }
    void init() { standIn->reset(); }

    // The seconds are those shown before the ending, and transcribed tells whether the recording
    // is sent to the server or thrown away.
    void endingsOfARecording_data()
    {
        QTest::addColumn<Ending>("ending");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<bool>("transcribed");
        QTest::newRow("released") << Ending::release << 3 << true;
        // Even a recording with no full second is transcribed; there is no minimum length.
        QTest::newRow("released before the first second") << Ending::release << 0 << true;
        QTest::newRow("recorder stopped by itself") << Ending::recorderStopsBySelf << 2 << true;
        QTest::newRow("released over the delete target") << Ending::releaseOverDeleteTarget << 4 << false;
        QTest::newRow("delete target pressed") << Ending::deleteTargetPressed << 1 << false;
        // 59 seconds are shown, and the next tick, sent by tickToEnd, is the sixtieth and ends the
        // recording with no event from the test.
        QTest::newRow("held for 70 s") << Ending::heldPastTheLimit << 59 << true;
    }
    void endingsOfARecording()
    {
        QFETCH(Ending, ending);
        QFETCH(int, seconds);
        QFETCH(bool, transcribed);
        auto voice = introduced();
        QVERIFY(voice);
        // Text already in the field shows whether the transcript is added behind it or the field
        // is left alone.
        voice->state().textController->setText(QStringLiteral("Tell me:"));
        const int from = voice->chat.recorder->count();
        QVERIFY(voice->record(seconds));
        // The microphone button's corner (300, 700) moved up by 80.
        QCOMPARE(voice->state().offsetCancelIconRecord, QPointF(300, 620));

        switch (ending) {
        case Ending::release:
            voice->chat.bloc->add(StopRecord{});
            break;
        case Ending::recorderStopsBySelf:
            // No event is added here: the chat has to learn from the recorder that it has stopped.
            voice->recorder().stopBySelf();
            break;
        case Ending::releaseOverDeleteTarget:
            // Moved by (12, 45) this becomes (122, 125), inside the target that spans 100 to 140
            // both ways.
            voice->chat.bloc->add(AddOffsetToStream{QPointF(110, 80)});
            // The release is judged by where the pointer was last, so the test first makes sure
            // that the move has been taken in.
            QVERIFY(voice->waitFor([&] { return voice->state().isInCancelAudio; }));
            voice->chat.bloc->add(StopRecord{});
            break;
        case Ending::deleteTargetPressed:
            voice->chat.bloc->add(KillRecord{});
            break;
        case Ending::heldPastTheLimit:
            break;
        }
        // The other endings clear the recording flag before the next tick. The limit is noticed
        // only by the tick itself, so waiting here would time out.
        if (ending != Ending::heldPastTheLimit)
            QVERIFY(voice->waitFor([&] { return !voice->state().isRecordAudio; }));
        QVERIFY(voice->tickToEnd(transcribed));
        for (int s = 0; s < 10; ++s)
            voice->clock.tick(); // the recording timer is gone

        // Every time shown, in order: one a second, back to "0:00" at the end.
        QStringList times;
        const QList<ChatState> states = voice->chat.recorder->states().mid(from);
        for (qsizetype i = 1; i < states.size(); ++i) {
            if (states.at(i).timeRecord != states.at(i - 1).timeRecord)
                times << states.at(i).timeRecord;
        }
        QStringList expectedTimes;
        for (int s = 1; s <= seconds; ++s)
            expectedTimes << QStringLiteral("0:%1").arg(s, 2, 10, QLatin1Char('0'));
        // A recording of two seconds gives "0:01", "0:02", "0:00". With no second shown the time
        // never left "0:00", so there is no change to list.
        if (seconds > 0)
            expectedTimes << QStringLiteral("0:00");
        QCOMPARE(times, expectedTimes);

        const ChatState &state = voice->state();
        QCOMPARE(transcriptions(), transcribed ? 1 : 0);
        // The transcript follows the existing text after one space; a discarded recording leaves
        // the field untouched.
        QCOMPARE(state.textController->text(), transcribed ? QStringLiteral("Tell me: ") + transcript : QStringLiteral("Tell me:"));
        QCOMPARE(state.isInCancelAudio, false);
        QCOMPARE(state.isPrepareAudio, false);
        QCOMPARE(state.canceledAutoSend, false);
        QCOMPARE(voice->recorder().starts, 1);
        // One stop for every ending, also when the recorder stopped by itself.
        QCOMPARE(voice->recorder().stops, 1);
        QCOMPARE(voice->recorder().recordedPath,
                 voice->chat.env.fakes().directories->applicationSupport() + QStringLiteral("/record_audio_for_search.m4a"));
        QVERIFY(!voice->toasted(QStringLiteral("Something went wrong ,please try again")));
    }

    // What the first recording left behind, such as the flag for the delete target, must not cause
    // the second to be thrown away.
    void aRecordingAfterADiscardIsTranscribed()
    {
        auto voice = introduced();
        QVERIFY(voice);
        QVERIFY(voice->record(2));
        voice->chat.bloc->add(AddOffsetToStream{QPointF(110, 80)});
        voice->chat.bloc->add(StopRecord{});
        QVERIFY(voice->tickToEnd(false));

        // tickToEnd waits for a total of exactly one release, and the discarded recording has
        // already used it.
        voice->recorder().releases = 0;
        QVERIFY(voice->record(1));
        voice->chat.bloc->add(StopRecord{});
        QVERIFY(voice->tickToEnd(true));
        QCOMPARE(transcriptions(), 1);
        // Trimmed because the check is about the words and not about the space that joins them to
        // earlier text.
        QCOMPARE(voice->state().textController->text().trimmed(), transcript);
        QCOMPARE(voice->recorder().starts, 2);
    }

    void pointerOverTheDeleteTarget_data()
    {
        QTest::addColumn<QPointF>("offset");
        QTest::addColumn<bool>("attached");
        QTest::addColumn<bool>("inside");
        // (88, 55) moved by (12, 45) is exactly (100, 100), and the corner counts as inside.
        QTest::newRow("top-left corner") << QPointF(88, 55) << true << true;
        QTest::newRow("middle") << QPointF(108, 75) << true << true;
        // 87 plus 12 is 99, one short of the left edge at 100.
        QTest::newRow("left of it") << QPointF(87, 75) << true << false;
        // 96 plus 45 is 141, one past the bottom edge at 140.
        QTest::newRow("below it") << QPointF(108, 96) << true << false;
        // The point itself lies in the middle of the target, but after the move it is (132, 165),
        // below it. The row fails if the move is left out.
        QTest::newRow("the bare pointer position") << QPointF(120, 120) << true << false;
        // The same offset as the middle row, so only the missing target can make the difference.
        QTest::newRow("no target on screen") << QPointF(108, 75) << false << false;
    }
    void pointerOverTheDeleteTarget()
    {
        QFETCH(QPointF, offset);
        QFETCH(bool, attached);
        QFETCH(bool, inside);
        // The pointer is followed without a recording or an introduction, so the plain constructor
        // is enough.
        VoiceChat voice(standIn->baseUrl());
        if (!attached)
            voice.state().cancelIconKey->detach();
        voice.chat.bloc->add(AddOffsetToStream{offset});
        // The stream receives the offset whether or not it hits the target, which makes it a
        // signal that the event was handled in every row.
        QVERIFY(voice.waitFor([&] { return voice.state().recordOffsetStream->last() == offset; }));
        QCOMPARE(voice.state().isInCancelAudio, inside);

        // Moving away clears it again.
        voice.chat.bloc->add(AddOffsetToStream{QPointF(500, 500)});
        QVERIFY(voice.waitFor([&] { return !voice.state().isInCancelAudio; }));
    }

    // The column names what happens between the arrival of the transcript and the end of the pause
    // before it is sent.
    void theAutomaticSend_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("sent");
        QTest::newRow("nothing happens") << QString() << true;
        QTest::newRow("a click into the message field") << QStringLiteral("click") << false;
        QTest::newRow("another question sent") << QStringLiteral("question") << false;
    }
    void theAutomaticSend()
    {
        QFETCH(QString, meanwhile);
        QFETCH(bool, sent);
        auto voice = introduced();
        QVERIFY(voice);
        // The leading spaces stay in the field but are cut from the question that is sent, as the
        // checks below show.
        voice->state().textController->setText(QStringLiteral("  Quickly:"));
        QVERIFY(voice->record(2));
        voice->chat.bloc->add(StopRecord{});
        QVERIFY(voice->tickToEnd(true));
        QCOMPARE(voice->state().textController->text(), QStringLiteral("  Quickly: ") + transcript);

        // Messages expected so far; the introduction is the first.
        int shown = 1;
        if (meanwhile == QLatin1String("click")) {
            voice->chat.bloc->add(CanceledAutoSend{});
            QVERIFY(voice->waitFor([&] { return voice->state().canceledAutoSend; }));
        } else if (meanwhile == QLatin1String("question")) {
            voice->chat.bloc->add(SendMassage{.content = QStringLiteral("Hello")});
            // Adds the typed question and its answer, so shown becomes 3 for the checks further
            // down.
            QVERIFY(voice->chat.waitForMessages(shown += 2));
        }
        // Ends the wait before the automatic send; until now nothing was sent, whatever the row.
        voice->clock.endPauses();

        if (sent) {
            QVERIFY(voice->chat.waitForMessages(shown + 2));
            const QList<QJsonObject> asked = chatRequests(*standIn, completions, true);
            QCOMPARE(asked.size(), 1);
            QVERIFY2(sentHistory(asked.first()).contains(QStringLiteral("user:Quickly: What is")), qPrintable(sentHistory(asked.first())));
            // Message 0 is the introduction, so the spoken question is at 1.
            QCOMPARE(voice->state().massagesDorvi.at(1)->content, QStringLiteral("Quickly: ") + transcript);
        } else {
            QVERIFY(voice->waitFor([&] { return voice->state().canceledAutoSend; }));
            // Lets a send that should not happen come through before the messages are counted.
            QVERIFY(voice->settle());
            QCOMPARE(voice->state().massagesDorvi.size(), shown);
            // In the question row the one request belongs to the typed question; in the click row
            // there is none at all.
            QCOMPARE(chatRequests(*standIn, completions, true).size(), meanwhile == QLatin1String("question") ? 1 : 0);
            if (meanwhile == QLatin1String("click"))
                QCOMPARE(voice->state().textController->text(), QStringLiteral("  Quickly: ") + transcript);
        }
    }

    void microphoneFailures_data()
    {
        QTest::addColumn<QList<InputDevice>>("devices");
        QTest::addColumn<bool>("permission");
        QTest::addColumn<QString>("startFailure");
        QTest::addColumn<QString>("toast");
        const InputDevice real{QStringLiteral("mic"), QStringLiteral("USB Microphone")};
        // An input of this kind does not count as a microphone, as the second row shows.
        const InputDevice virtualSource{QStringLiteral("null"), QStringLiteral("Null Output virtual source")};
        QTest::newRow("no input and no permission") << QList<InputDevice>{} << false << QString()
                                                   << QStringLiteral("No Microphone Found");
        QTest::newRow("only a virtual input, no permission") << QList<InputDevice>{virtualSource} << false << QString()
                                                            << QStringLiteral("No Microphone Found");
        QTest::newRow("the recorder cannot start")
            << QList<InputDevice>{real} << true << QStringLiteral("device busy")
            << QStringLiteral("Unable to record audio. Please verify your microphone, and try again");
        // An empty toast marks the row where recording is expected to start.
        QTest::newRow("a real input needs no permission") << QList<InputDevice>{real, virtualSource} << false << QString()
                                                         << QString();
    }
    void microphoneFailures()
    {
        QFETCH(QList<InputDevice>, devices);
        QFETCH(bool, permission);
        QFETCH(QString, startFailure);
        QFETCH(QString, toast);
        VoiceChat voice(standIn->baseUrl());
        // Set before the press, since the devices, the permission and the start are looked at
        // while RecordAudio is handled.
        voice.recorder().devices = devices;
        voice.recorder().permission = permission;
        voice.recorder().startFailure = startFailure;
        voice.chat.bloc->add(RecordAudio{false});
        if (toast.isEmpty()) {
            QVERIFY(voice.waitFor([&] { return voice.clock.runningTickers() == 1; }));
            // The recording has to use the real input, which is the first in the list, and not the
            // virtual one.
            QCOMPARE(voice.recorder().configs.first().device, std::optional<InputDevice>(devices.first()));
            return;
        }
        QVERIFY(voice.waitFor([&] { return voice.toasted(toast); }));
        QCOMPARE(voice.state().isPrepareAudio, false);
        QCOMPARE(voice.state().isRecordAudio, false);
        QCOMPARE(voice.clock.runningTickers(), 0);
        // A recorder that failed to start is released again; without an input it was never taken,
        // so there is nothing to release.
        QCOMPARE(voice.recorder().releases, startFailure.isEmpty() ? 0 : 1);

        // The next press tries again.
        voice.recorder().devices = {{QStringLiteral("mic"), QStringLiteral("USB Microphone")}};
        // The permission keeps the value of the row: with a real input at hand the recording
        // starts without it.
        voice.recorder().startFailure.clear();
        QVERIFY(voice.startRecording());
    }

    // The last column is the toast. A message from the server is shown through serverSaid(), and a
    // reply that cannot be used gives the general text.
    void transcriptionFailures_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("online");
        QTest::addColumn<QString>("toast");
        const QString wrong = QStringLiteral("Something went wrong ,please try again");
        QTest::newRow("error object") << QStringLiteral("error") << true
                                      << serverSaid("The server had an error while processing your request.");
        QTest::newRow("neither text nor error") << QStringLiteral("notext") << true << wrong;
        QTest::newRow("not JSON") << QStringLiteral("nonjson") << true << wrong;
        QTest::newRow("server failure") << QStringLiteral("status:500") << true << serverSaid("stand-in fault");
        QTest::newRow("connection dropped") << QStringLiteral("drop") << true << QStringLiteral("No internet connection");
    }
    void transcriptionFailures()
    {
        QFETCH(QString, fault);
        QFETCH(bool, online);
        QFETCH(QString, toast);
        auto voice = introduced();
        QVERIFY(voice);
        standIn->setFault(transcriptionPath, fault);
        voice->chat.env.fakes().connectivity->online = online;
        voice->state().textController->setText(QStringLiteral("kept"));
        QVERIFY(voice->record(1));
        voice->chat.bloc->add(StopRecord{});
        // False because a failed transcription leaves no automatic send waiting.
        QVERIFY(voice->tickToEnd(false));
        QVERIFY(voice->toasted(toast));
        // The typed text survives the failure, with nothing added to it.
        QCOMPARE(voice->state().textController->text(), QStringLiteral("kept"));
        // The network layer may retry a dropped connection once.
        QCOMPARE(transcriptions() > 0, online);
    }

    void theStopMarkCancelsATranscription()
    {
        auto voice = introduced();
        QVERIFY(voice);
        const QList<ChatModelPtr> shown = voice->state().massagesDorvi;
        // The request stays unanswered, so the transcription is still running when the stop
        // arrives.
        standIn->setFault(transcriptionPath, QStringLiteral("hang"));
        QVERIFY(voice->record(1));
        voice->chat.bloc->add(StopRecord{});
        QVERIFY(voice->settle());
        // A bare tick is used because tickToEnd waits for the transcription to finish, which it
        // does not do here.
        voice->clock.tick();
        QVERIFY(voice->waitFor([&] { return transcriptions() == 1 && voice->state().isGetMassage; }));

        voice->chat.bloc->add(CancelProcessApi{});
        QVERIFY(voice->waitFor([&] { return voice->toasted(QStringLiteral("Process Canceled")) && !voice->state().isGetMassage; }));
        QVERIFY(voice->settle());
        // No pause is waiting, so nothing will be sent later on behalf of the cancelled recording.
        QCOMPARE(voice->clock.pausesWaiting(), 0);
        QCOMPARE(voice->state().textController->text(), QString());
        // Same messages, same objects: stopping a transcription must not take away part of the
        // conversation.
        QCOMPARE(voice->state().massagesDorvi, shown);
        QVERIFY(voice->state().massagesDorviApi.size() <= 2);
        QVERIFY(!voice->state().isTyping);
    }

    void closingTheChatWhileRecordingReleasesTheRecorder()
    {
        // The introduction is not awaited, as the test needs only the recording.
        auto voice = std::make_unique<VoiceChat>(standIn->baseUrl());
        QVERIFY(voice->record(2));
        FakeAudioRecorder &recorder = voice->recorder();
        voice->chat.bloc->close();
        // Checked without waiting: the recorder has to be free by the time close() returns.
        QCOMPARE(recorder.releases, 1);
        // The ticker may end a little later than the recorder, so this part is awaited.
        QVERIFY(voice->waitFor([&] { return voice->clock.runningTickers() == 0; }));
        // A tick after the close must not send the unfinished recording off for transcription.
        voice->clock.tick();
        QCOMPARE(transcriptions(), 0);
    }

};

QTEST_GUILESS_MAIN(TestChatVoice)
#include "tst_chat_voice.moc"
