#include "config/app_controller/storg/app_storg.h"
#include "support/chat_fixture.h"
#include "support/child_processes.h"

#include <QtTest>

namespace {

const QString speechPath = QStringLiteral("/index.php");
const QString translatePath = QStringLiteral("/translate_a/single");
const QString twiNotice = QStringLiteral("Twi has no voice of its own yet, so Twi text is read with an English voice.");

// A mixed answer long enough for several pieces: Arabic first, then English.
QString mixedAnswer()
{
    return QStringLiteral("هذه إجابة عربية طويلة بعض الشيء، كتبت لتقرأ بصوت عال في هذا الاختبار. ").repeated(3)
           + QStringLiteral("And this part of the answer is written in English, with a few sentences of its own. ").repeated(3);
}

} // namespace

// Answers read with the built-in voice when no speech account is configured: no speech request, the
// first piece plays before the rest is synthesized, the recording plays again without synthesis, and
// stop-reading and closing end the reading.
class TestChatBuiltInVoice : public QObject {
    Q_OBJECT
    std::unique_ptr<StandIn> standIn;

    // A chat on the stand-in without a speech account; with `detection` the translation endpoint names
    // each run's language, else the script does.
    std::unique_ptr<ChatFixture> introduced(bool detection, const QString &lang = QStringLiteral("en"))
    {
        AppSettings settings = ChatFixture::settingsFor(standIn->baseUrl());
        settings.speechGenBaseUrl = standIn->baseUrl();
        settings.translateBaseUrl = detection ? standIn->baseUrl() : QString();
        auto chat = std::make_unique<ChatFixture>(settings, lang);
        if (!chat->waitForMessages(1))
            return nullptr;
        standIn->reset();
        return chat;
    }
    static FakeAudioPlayer &player(ChatFixture &chat) { return *chat.env.fakes().audioPlayer; }
    static void read(ChatFixture &chat, const ChatModelPtr &message) { chat.bloc->add(PlayAudioText{-1, message}); }
    // The pieces written for the answer's recording, once it is complete.
    static int piecesOf(const ChatModel &answer)
    {
        const QFileInfo recording(QUrl(*answer.audioUrl).toLocalFile());
        return int(recording.dir().entryList({recording.fileName() + QStringLiteral(".piece*.wav")}, QDir::Files).size());
    }
    // Plays every piece of the answer's reading to its end as the player would, from the `before`th
    // sound the player was given; the number of pieces played.
    static int playToTheEnd(ChatFixture &chat, const ChatModelPtr &answer, int before)
    {
        FakeAudioPlayer &p = player(chat);
        int handled = before;
        const auto done = [&] { return answer->audioUrl && handled - before >= piecesOf(*answer); };
        while (chat.waitFor([&] { return p.played.size() > handled || done(); }, 30000) && !done()) {
            handled = int(p.played.size());
            p.setState(AudioPlayer::State::Completed);
        }
        return handled - before;
    }
    static int toasts(const ChatFixture &chat, const QString &text)
    {
        int count = 0;
        const QList<ChatState> states = chat.recorder->states();
        for (qsizetype i = 0; i < states.size(); ++i)
            count += states.at(i).errorMassageInToast == text && (i == 0 || states.at(i - 1).errorMassageInToast != text);
        return count;
    }
    static int wavesIn(const QUrl &played)
    {
        return int(QDir(QFileInfo(played.toLocalFile()).path()).entryList({QStringLiteral("*.wav")}, QDir::Files).size());
    }

private slots:
    void initTestCase()
    {
        standIn = std::make_unique<StandIn>();
        QVERIFY(standIn->isRunning());
    }
    void init() { standIn->reset(); }

    void aMixedAnswerIsReadPieceByPieceAndReplayedFromItsRecording_data()
    {
        QTest::addColumn<bool>("detection");
        QTest::newRow("languages by script") << false;
        QTest::newRow("languages detected") << true;
    }
    void aMixedAnswerIsReadPieceByPieceAndReplayedFromItsRecording()
    {
        QFETCH(bool, detection);
        auto chat = introduced(detection);
        QVERIFY(chat);
        const ChatModelPtr answer = makeChatModel(mixedAnswer(), 1, LangChat::ar);
        const int start = chat->recorder->count();
        read(*chat, answer);
        // The chat is busy until the first piece plays, and free while the rest is read.
        QVERIFY(chat->waitFor([&] { return player(*chat).played.size() == 1; }, 30000));
        QVERIFY(chat->waitFor([&] { return !chat->state().isTyping; }));
        const QList<ChatState> reading = chat->recorder->states().mid(start);
        QVERIFY(std::any_of(reading.begin(), reading.end(), [](const ChatState &s) { return s.isTyping; }));
        QVERIFY(player(*chat).played.first().isLocalFile());

        const int pieces = playToTheEnd(*chat, answer, 0);
        QVERIFY2(pieces >= 3, qPrintable(QString::number(pieces)));
        QVERIFY(answer->audioUrl);
        const QUrl recording(*answer->audioUrl);
        QVERIFY(recording.isLocalFile());
        QFile file(recording.toLocalFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray header = file.read(44);
        QVERIFY(header.startsWith("RIFF"));
        QCOMPARE(qint64(qFromLittleEndian<quint32>(header.constData() + 40)), file.size() - 44);
        QCOMPARE(standIn->requestsTo(speechPath), 0);
        QCOMPARE(standIn->requestsTo(translatePath) > 0, detection);

        // Again: the recording plays, nothing is synthesized or asked.
        const int files = wavesIn(recording);
        const int requests = int(standIn->requests().size());
        const int from = chat->recorder->count();
        read(*chat, answer);
        QVERIFY(chat->waitFor([&] { return player(*chat).played.size() == pieces + 1; }));
        QVERIFY(chat->settle());
        QCOMPARE(player(*chat).played.last(), recording);
        QCOMPARE(wavesIn(recording), files);
        QCOMPARE(int(standIn->requests().size()), requests);
        const QList<ChatState> after = chat->recorder->states().mid(from);
        QVERIFY(std::none_of(after.begin(), after.end(), [](const ChatState &s) { return s.isTyping; }));
    }

    void twiIsReadInEnglishAndTheUserIsToldOnce()
    {
        auto chat = introduced(true, QStringLiteral("en"));
        QVERIFY(chat);
        QVERIFY(!chat->env.scope().appStorg().isTwiVoiceNoticeShown());
        const ChatModelPtr twi = makeChatModel(QStringLiteral("Ɛte sɛn? Me ho yɛ, meda wo ase."), 1, LangChat::tw);
        read(*chat, twi);
        QVERIFY(chat->waitFor([&] { return toasts(*chat, twiNotice) == 1; }, 30000));
        QVERIFY(chat->env.scope().appStorg().isTwiVoiceNoticeShown());
        const int before = playToTheEnd(*chat, twi, 0);
        QVERIFY(twi->audioUrl);

        // Another Twi answer: read the same way, without telling again.
        const ChatModelPtr more = makeChatModel(QStringLiteral("Wo din de sɛn? Me din de Kofi."), 1, LangChat::tw);
        read(*chat, more);
        QVERIFY(playToTheEnd(*chat, more, before) > 0);
        QVERIFY(chat->settle());
        QCOMPARE(toasts(*chat, twiNotice), 1);

        // An English answer never tells it.
        auto english = introduced(false);
        QVERIFY(english);
        const ChatModelPtr plain = makeChatModel(QStringLiteral("Hello there, how are you?"), 1, LangChat::en);
        read(*english, plain);
        QCOMPARE(playToTheEnd(*english, plain, 0), 1);
        QCOMPARE(toasts(*english, twiNotice), 0);
    }

    // Stop-reading in the middle: playback and synthesis end, nothing is kept, and the next read starts afresh.
    void stopReadingEndsTheReading()
    {
        auto chat = introduced(false);
        QVERIFY(chat);
        const ChatModelPtr answer = makeChatModel(mixedAnswer().repeated(40), 1, LangChat::ar);
        read(*chat, answer);
        QVERIFY(chat->waitFor([&] { return player(*chat).played.size() == 1 && !chat->state().isTyping; }, 30000));
        chat->bloc->add(StopPlayAudio{});
        QVERIFY(chat->waitFor([&] { return player(*chat).stops > 0; }));
        QVERIFY(chat->settle());
        player(*chat).setState(AudioPlayer::State::Completed);
        QVERIFY(chat->settle());
        QTest::qWait(300);
        QCOMPARE(player(*chat).played.size(), 1);
        QVERIFY(!answer->audioUrl);

        read(*chat, answer);
        QVERIFY(chat->waitFor([&] { return player(*chat).played.size() == 2; }, 30000));
        QVERIFY(player(*chat).played.last().isLocalFile());
        QVERIFY(!answer->audioUrl);
    }

    // Closing the chat while a long answer is being synthesized ends the reading with the chat.
    void closingTheChatEndsTheReading()
    {
        auto chat = introduced(false);
        QVERIFY(chat);
        const ChatModelPtr answer = makeChatModel(mixedAnswer().repeated(40), 1, LangChat::ar);
        read(*chat, answer);
        QVERIFY(chat->waitFor([&] { return player(*chat).played.size() == 1; }, 30000));
        const QString folder = QFileInfo(player(*chat).played.first().toLocalFile()).path();
        chat->recorder.reset();
        chat->bloc->close();
        chat->bloc.reset();
        QVERIFY(!QFileInfo::exists(folder));
        // The program under way went with the chat, reaped; nothing comes back to what is gone.
        QCOMPARE(childProcessesNamed(QStringLiteral("espeak-ng")), QList<qint64>());
        QTest::qWait(500);
        QVERIFY(!answer->audioUrl);
    }

    // Without the espeak-ng program a read-aloud says why in a toast, in the interface's language, plays nothing and frees the chat.
    void withoutTheProgramTheReadingSaysSo()
    {
        auto chat = introduced(false);
        QVERIFY(chat);
        const QByteArray path = qgetenv("PATH");
        const QTemporaryDir empty;
        qputenv("PATH", empty.path().toLocal8Bit());
        const ChatModelPtr answer = makeChatModel(mixedAnswer(), 1, LangChat::ar);
        read(*chat, answer);
        const QString notInstalled = chat->env.scope().langKey().builtInVoiceNotInstalled();
        const bool told = chat->waitFor([&] {
            const QList<ChatState> states = chat->recorder->states();
            return std::any_of(states.begin(), states.end(), [&](const ChatState &s) {
                return s.errorMassageInToast == notInstalled;
            });
        }, 30000);
        qputenv("PATH", path);
        QVERIFY(told);
        QVERIFY(chat->waitFor([&] { return !chat->state().isTyping; }));
        QVERIFY(chat->settle());
        QVERIFY(player(*chat).played.isEmpty());
        QVERIFY(!answer->audioUrl);

        // With the program back the same answer is read.
        read(*chat, answer);
        QVERIFY(chat->waitFor([&] { return player(*chat).played.size() == 1; }, 30000));
    }

    // With a speech account the speech service reads as before, unless the person chose the built-in
    // voice in Settings.
    void aSpeechAccountReadsUnlessTheBuiltInVoiceIsChosen_data()
    {
        QTest::addColumn<bool>("builtInChosen");
        QTest::newRow("speech service") << false;
        QTest::newRow("built-in voice chosen") << true;
    }
    void aSpeechAccountReadsUnlessTheBuiltInVoiceIsChosen()
    {
        QFETCH(bool, builtInChosen);
        AppSettings settings = ChatFixture::settingsFor(standIn->baseUrl());
        settings.speechGenBaseUrl = standIn->baseUrl();
        settings.translateBaseUrl = standIn->baseUrl();
        settings.speechGenToken = QStringLiteral("0123456789abcdef0123456789abcdef");
        settings.speechGenEmail = QStringLiteral("reader@example.com");
        ChatFixture chat(settings, QStringLiteral("en"));
        QVERIFY(chat.waitForMessages(1));
        chat.env.scope().appStorg().setUserService({.builtInVoice = builtInChosen});
        standIn->reset();
        read(chat, chat.state().massagesDorvi.first());
        QVERIFY(chat.waitFor([&] { return !player(chat).played.isEmpty() && !chat.state().isTyping; }));
        QCOMPARE(standIn->requestsTo(speechPath), builtInChosen ? 0 : 1);
        QCOMPARE(player(chat).played.first().isLocalFile(), builtInChosen);
    }
};

QTEST_GUILESS_MAIN(TestChatBuiltInVoice)
#include "tst_chat_built_in_voice.moc"
