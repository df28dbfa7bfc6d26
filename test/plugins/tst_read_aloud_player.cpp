#include "audio_player/qt_audio_player.h"
#include "feature/chat/model/api_service.h"
#include "support/pulse_audio_server.h"
#include "support/stand_in.h"
#include "support/task_outcome.h"
#include "support/voice_fixture.h"

#include <QSignalSpy>
#include <QtTest>
#include <optional>

// The real player against addresses the stand-in's speech service hands out.
class TestReadAloudPlayer : public QObject {
    Q_OBJECT
    std::optional<PulseAudioServer> pulse;
    StandIn standIn;

    // Asks for the spoken form of a fixed text and returns the address. If that call fails the
    // result is an empty QUrl, so the trouble shows up in the test that uses it.
    QUrl speechAddress()
    {
        VoiceFixture fixture(standIn.baseUrl());
        const auto address = outcomeOf(fixture.api.getAudioForText(makeCancelToken(), *makeChatModel(QStringLiteral("Hello there"), 1)));
        return QUrl(address.value.value_or(QString()));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(standIn.isRunning());
        pulse.emplace();
        // Skipping here skips all the tests, so they can use pulse without checking it again.
        if (!pulse->isRunning())
            QSKIP(qPrintable(QStringLiteral("no audio output can exist here: ") + pulse->failure()));
    }
    void init() { standIn.reset(); }

    void playsTheSpokenAnswerFromItsAddress()
    {
        const QUrl address = speechAddress();
        // Looks at the path alone, so a query after the file name would not matter.
        QVERIFY2(address.path().endsWith(QLatin1String(".mp3")), qPrintable(address.toString()));
        QtAudioPlayer player;
        QSignalSpy states(&player, &AudioPlayer::stateChanged);
        QCOMPARE(failureOf(player.play(address)), QString());
        QCOMPARE(player.state(), AudioPlayer::State::Playing);
        QTRY_VERIFY(player.position() > 0);
        const qint64 first = player.position();
        // A second, larger reading shows that playback moves on; one position above zero could be
        // a single jump.
        QTRY_VERIFY(player.position() > first);
        // The first state reported must already be Playing, with no passing state before it.
        QCOMPARE(states.first().first().value<AudioPlayer::State>(), AudioPlayer::State::Playing);

        QCOMPARE(failureOf(player.stop()), QString());
        QCOMPARE(player.state(), AudioPlayer::State::Stopped);
    }

    void playsToTheEndAndAgain()
    {
        const QUrl address = speechAddress();
        QtAudioPlayer player;
        QCOMPARE(failureOf(player.play(address)), QString());
        QTRY_COMPARE_WITH_TIMEOUT(player.state(), AudioPlayer::State::Completed, 10000);
        // Waits for the first playback to fall silent at the server. Otherwise its tail could
        // satisfy the check for sound after the second play.
        QTRY_VERIFY_WITH_TIMEOUT(!pulse->isPlaying(), 10000);
        QCOMPARE(failureOf(player.play(address)), QString());
        QCOMPARE(player.state(), AudioPlayer::State::Playing);
        // Sound reaches the speakers again, not just a state saying so.
        QTRY_VERIFY_WITH_TIMEOUT(pulse->isPlaying(), 10000);
        player.release();
        // Checked without waiting, so release must have set the state by the time it returns.
        QCOMPARE(player.state(), AudioPlayer::State::Stopped);
    }

    void anUnplayableAddressFailsWithThePlayersText()
    {
        // Set before the address is requested, so that the fault is in force from the start.
        standIn.setFault(QStringLiteral("/index.php"), QStringLiteral("badfile"));
        const QUrl address = speechAddress();
        QtAudioPlayer player;
        QSignalSpy failures(&player, &AudioPlayer::failed);
        const QString failure = failureOf(player.play(address));
        QVERIFY(!failure.isEmpty());
        // One failure is told twice over, through the task and through the signal, with the same
        // text, but the signal comes just once.
        QCOMPARE(failures.size(), 1);
        QCOMPARE(failures.first().first().toString(), failure);
        QCOMPARE(player.state(), AudioPlayer::State::Stopped);

        // The same player still plays a good address afterwards.
        standIn.reset();
        QCOMPARE(failureOf(player.play(speechAddress())), QString());
        QCOMPARE(player.state(), AudioPlayer::State::Playing);
    }

    void anAddressNobodyAnswersFails()
    {
        QtAudioPlayer player;
        // A loopback port on which no server is expected, so the attempt fails without leaving the
        // machine.
        QVERIFY(!failureOf(player.play(QUrl(QStringLiteral("http://127.0.0.1:1/texttomp3/1.mp3")))).isEmpty());
        QCOMPARE(player.state(), AudioPlayer::State::Stopped);
    }

    void stopAndReleaseWithNothingPlayingAreHarmless()
    {
        QtAudioPlayer player;
        QCOMPARE(failureOf(player.stop()), QString());
        player.release();
        QCOMPARE(player.state(), AudioPlayer::State::Stopped);
    }
};

QTEST_GUILESS_MAIN(TestReadAloudPlayer)
#include "tst_read_aloud_player.moc"
