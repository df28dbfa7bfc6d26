#include "support/chat_fixture.h"
#include "support/voice_fixture.h"

#include <QtTest>

namespace {

const QString speechPath = QStringLiteral("/index.php");
// Asked on the way to the speech request for a mixed-language answer, so a delay here holds a
// fetch between two requests.
const QString translatePath = QStringLiteral("/translate_a/single");
// The space before the comma belongs to the text: toasted() compares whole strings, so tidying it
// here alone would make the failure rows time out.
const QString wrong = QStringLiteral("Something went wrong ,please try again");

} // namespace

// Answers read aloud through the chat: the speech request, the stored address, the busy flag, failures.
class TestChatReadAloud : public QObject {
    Q_OBJECT
    std::unique_ptr<StandIn> standIn;

    // A chat on the stand-in whose introduction (the answer read aloud) has arrived.
    std::unique_ptr<ChatFixture> introduced()
    {
        auto chat = std::make_unique<ChatFixture>(VoiceFixture::settingsFor(standIn->baseUrl()), QStringLiteral("en"));
        // QVERIFY contains a plain return and cannot be used in a function that returns a value,
        // so a failed wait is reported as null and each caller checks the pointer before using it.
        if (!chat->waitForMessages(1))
            return nullptr;
        // Drops the traffic of the introduction, so that what a test counts from here on was
        // caused by the test.
        standIn->reset();
        return chat;
    }
    static FakeAudioPlayer &player(ChatFixture &chat) { return *chat.env.fakes().audioPlayer; }
    static void read(ChatFixture &chat, int index = 0)
    {
        // The event carries both the position and the message itself. Index 0 is the introduction;
        // at() needs an index that exists, so the message must have arrived before the read.
        chat.bloc->add(PlayAudioText{index, chat.state().massagesDorvi.at(index)});
    }
    static bool toasted(const ChatFixture &chat, const QString &text, int from)
    {
        // A toast is gone again in a later state, so the recorded states are searched instead of
        // the current one.
        const QList<ChatState> states = chat.recorder->states().mid(from);
        return std::any_of(states.begin(), states.end(), [&](const ChatState &s) { return s.errorMassageInToast == text; });
    }
    // The busy flag over the publications since `from`: "+" where it turned on, "-" where it turned off.
    static QString busyChanges(const ChatFixture &chat, int from)
    {
        QString out;
        const QList<ChatState> states = chat.recorder->states().mid(from);
        // The first state of the slice serves only as the baseline for the second. Flags off, on,
        // on, off give "+-"; a slice with no state or one state gives an empty string.
        for (qsizetype i = 1; i < states.size(); ++i) {
            if (states.at(i).isTyping != states.at(i - 1).isTyping)
                out += states.at(i).isTyping ? QLatin1Char('+') : QLatin1Char('-');
        }
        return out;
    }

private slots:
    void initTestCase()
    {
        // Made once for all tests. If the check below fails, Qt Test runs none of the test
        // functions.
        standIn = std::make_unique<StandIn>();
        QVERIFY(standIn->isRunning());
    }
    // Runs before each test function and each data row, so a fault set by one row does not reach
    // the next.
    void init() { standIn->reset(); }

    // The first read fetches an address and leaves it on the message; the second finds it there
    // and goes straight to the player.
    void aSecondReadPlaysTheStoredAddress()
    {
        auto chat = introduced();
        QVERIFY(chat);
        // A shared pointer to the message the chat shows, so the address stored during the read
        // becomes visible through it.
        const ChatModelPtr answer = chat->state().massagesDorvi.first();
        const CancelTokenPtr before = chat->state().cancelToken;
        const int from = chat->recorder->count();
        read(*chat);
        // Playing and the fall of the busy flag are separate effects, and the checks below depend
        // on both having happened.
        QVERIFY(chat->waitFor([&] { return player(*chat).played.size() == 1 && !chat->state().isTyping; }));
        QCOMPARE(standIn->requestsTo(speechPath), 1);
        // audioUrl is empty until a fetch has stored an address; this check guards the
        // dereferences that follow.
        QVERIFY(answer->audioUrl);
        QVERIFY2(answer->audioUrl->startsWith(standIn->baseUrl() + QStringLiteral("/texttomp3/")), qPrintable(*answer->audioUrl));
        QCOMPARE(player(*chat).played.first(), QUrl(*answer->audioUrl));
        QCOMPARE(busyChanges(*chat, from), QStringLiteral("+-"));
        // The fetch ran under a token of its own, published so the stop mark reaches it.
        QVERIFY(chat->state().cancelToken != before);

        // Counts requests to every path, so a repeated language detection would be noticed as well
        // as a repeated speech request.
        const int requests = int(standIn->requests().size());
        const int again = chat->recorder->count();
        read(*chat);
        QVERIFY(chat->waitFor([&] { return player(*chat).played.size() == 2; }));
        // Gives a late request or state the time to show up before the checks that nothing more
        // happened.
        QVERIFY(chat->settle());
        QCOMPARE(player(*chat).played.last(), QUrl(*answer->audioUrl));
        QCOMPARE(int(standIn->requests().size()), requests);
        // An empty string means the busy flag did not move: playing a stored address is not shown
        // as work.
        QCOMPARE(busyChanges(*chat, again), QString());
    }

    // Both reads start before an address is stored, so both fetch. The flag has to stay on until
    // the second one ends; if the first to finish cleared it, the changes would read "+-+-" or the
    // flag would drop early.
    void twoQuickReadsStayBusyUntilBothEnd()
    {
        auto chat = introduced();
        QVERIFY(chat);
        const int from = chat->recorder->count();
        read(*chat);
        read(*chat);
        QVERIFY(chat->waitFor([&] { return player(*chat).played.size() == 2 && !chat->state().isTyping; }));
        QCOMPARE(standIn->requestsTo(speechPath), 2);
        QCOMPARE(busyChanges(*chat, from), QStringLiteral("+-"));
    }

    void readAloudFailures_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("online");
        QTest::addColumn<QString>("playerFailure");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("stored");
        QTest::newRow("service refuses") << QStringLiteral("refuse") << true << QString() << wrong << false;
        QTest::newRow("reply without a file") << QStringLiteral("nofile") << true << QString() << wrong << false;
        QTest::newRow("reply not JSON") << QStringLiteral("nonjson") << true << QString() << wrong << false;
        QTest::newRow("service unreachable") << QStringLiteral("drop") << true << QString()
                                             << QStringLiteral("No internet connection") << false;
        // Here the fetch itself succeeds and only the player fails, so the address stays on the
        // message and the toast is the player's own text.
        QTest::newRow("address cannot be played") << QStringLiteral("badfile") << true
                                                  << QStringLiteral("Resource not found.") << QStringLiteral("Resource not found.")
                                                  << true;
    }
    void readAloudFailures()
    {
        QFETCH(QString, fault);
        QFETCH(bool, online);
        QFETCH(QString, playerFailure);
        QFETCH(QString, toast);
        QFETCH(bool, stored);
        auto chat = introduced();
        QVERIFY(chat);
        standIn->setFault(speechPath, fault);
        // Each row passes true, so the "No internet connection" toast comes from the dropped
        // request and not from the connectivity flag.
        chat->env.fakes().connectivity->online = online;
        player(*chat).failure = playerFailure;
        const ChatModelPtr answer = chat->state().massagesDorvi.first();
        const int from = chat->recorder->count();
        read(*chat);
        QVERIFY(chat->waitFor([&] { return toasted(*chat, toast, from) && !chat->state().isTyping; }));
        QCOMPARE(bool(answer->audioUrl), stored);
        // A failed read must also switch the flag off, and only once.
        QCOMPARE(busyChanges(*chat, from), QStringLiteral("+-"));
        // The fake player lists an address even when it then fails to play it, hence one entry for
        // the stored row and none where no address was obtained.
        QCOMPARE(player(*chat).played.size(), stored ? 1 : 0);

        // A stored address is tried again without asking; otherwise the next read asks anew.
        standIn->setFault(speechPath, QString());
        chat->env.fakes().connectivity->online = true;
        player(*chat).failure.clear();
        const int speechRequests = standIn->requestsTo(speechPath);
        read(*chat);
        // With a stored address the failed attempt and the retry make two entries; otherwise only
        // the retry reached the player, which makes one.
        QVERIFY(chat->waitFor([&] { return player(*chat).played.size() == (stored ? 2 : 1) && !chat->state().isTyping; }));
        // The request count may rise only when no address was kept, so the comparison must give
        // the opposite of stored.
        QCOMPARE(standIn->requestsTo(speechPath) > speechRequests, !stored);
    }

    void theStopMarkCancelsTheFetch()
    {
        auto chat = introduced();
        QVERIFY(chat);
        standIn->setFault(speechPath, QStringLiteral("hang"));
        const ChatModelPtr answer = chat->state().massagesDorvi.first();
        const int from = chat->recorder->count();
        read(*chat);
        // Waits until the request has reached the server, so that the cancel meets a fetch in
        // progress and not one that has yet to start.
        QVERIFY(chat->waitFor([&] { return standIn->requestsTo(speechPath) == 1 && chat->state().isTyping; }));
        chat->bloc->add(CancelProcessApi{});
        QVERIFY(chat->waitFor([&] { return toasted(*chat, QStringLiteral("Process Canceled"), from) && !chat->state().isTyping; }));
        QVERIFY(chat->settle());
        // Checked after settling, because an address that arrived despite the cancel would be
        // stored late.
        QVERIFY(!answer->audioUrl);
        QVERIFY(player(*chat).played.isEmpty());
        QCOMPARE(chat->state().massagesDorvi.size(), 1);
    }

    // Two fetches stalled on the speech service, then the stop mark: both end, nothing keeps the chat
    // busy, the conversation stays as it was and the next question is answered.
    void theStopMarkEndsEveryFetch()
    {
        auto chat = introduced();
        QVERIFY(chat);
        standIn->setFault(speechPath, QStringLiteral("hang"));
        const QString history = ChatRecorder::history(chat->state().massagesDorviApi);
        // The list holds pointers, so the later comparison also fails if a message was replaced by
        // another with the same text.
        const QList<ChatModelPtr> shown = chat->state().massagesDorvi;
        const int from = chat->recorder->count();
        read(*chat);
        read(*chat);
        // Both fetches must be waiting on the server before the stop; otherwise the test would
        // cover only one of them.
        QVERIFY(chat->waitFor([&] { return standIn->requestsTo(speechPath) == 2; }));
        chat->bloc->add(CancelProcessApi{});
        QVERIFY(chat->waitFor([&] { return toasted(*chat, QStringLiteral("Process Canceled"), from) && !chat->state().isTyping; }));
        QVERIFY(chat->settle());
        // Two fetches end, yet the flag goes on and off once for the pair.
        QCOMPARE(busyChanges(*chat, from), QStringLiteral("+-"));
        QVERIFY(!shown.first()->audioUrl);
        QVERIFY(player(*chat).played.isEmpty());

        // A further stop with nothing in flight leaves the conversation alone too.
        chat->bloc->add(CancelProcessApi{});
        QVERIFY(chat->settle());
        QCOMPARE(ChatRecorder::history(chat->state().massagesDorviApi), history);
        QCOMPARE(chat->state().massagesDorvi, shown);

        chat->bloc->add(SendMassage{.content = QStringLiteral("still there?")});
        // The introduction, the question and its answer make three messages.
        QVERIFY(chat->waitForMessages(3));
        QCOMPARE(chat->state().massagesDorvi.last()->content, QStringLiteral("Answer: still there?"));
    }

    // Two fetches of a mixed-language answer, then the chat closes: every fetch ends with the chat and
    // none of them asks anything more (or touches the chat that is gone).
    void closingTheChatEndsEveryFetch()
    {
        auto chat = introduced();
        QVERIFY(chat);
        // The answer repeats the question after "Answer: ", so it mixes the two languages as well.
        // It becomes message 2, after the introduction at 0 and the question at 1.
        chat->bloc->add(SendMassage{.content = QStringLiteral("مرحبا بكم hello world كيف حالكم today")});
        QVERIFY(chat->waitForMessages(3));
        // Keeps both detections unanswered for 200 ms, long enough for the chat to be closed while
        // they are in flight.
        standIn->setFault(translatePath, QStringLiteral("delay:200"));
        read(*chat, 2);
        read(*chat, 2);
        QVERIFY(chat->waitFor([&] { return standIn->requestsTo(translatePath) == 2; }));
        const int asked = int(standIn->requests().size());
        // The recorder collects the states of the bloc, so it is dropped before the bloc is
        // destroyed.
        chat->recorder.reset();
        chat->bloc.reset();
        // Long enough for the detections in flight to have answered and a live fetch to ask its next.
        QTest::qWait(1000);
        // A fetch that outlived the chat would go on to its next request and raise this total.
        QCOMPARE(int(standIn->requests().size()), asked);
    }

    void nothingIsReadWhileAnAnswerIsWritten()
    {
        auto chat = introduced();
        QVERIFY(chat);
        // The answer never completes, so isTypingFromStream stays on while the read is tried.
        standIn->setFault(QStringLiteral("/v1/chat/completions"), QStringLiteral("never-finish"));
        chat->bloc->add(SendMassage{.content = QStringLiteral("Tell me more")});
        QVERIFY(chat->waitFor([&] { return chat->state().isTypingFromStream; }));
        read(*chat);
        QVERIFY(chat->settle());
        // Neither the language detection nor the speech request may go out: the read has to be
        // turned away before its first request.
        QCOMPARE(standIn->requestsTo(translatePath) + standIn->requestsTo(speechPath), 0);
        QVERIFY(player(*chat).played.isEmpty());
        QVERIFY(!chat->state().massagesDorvi.first()->audioUrl);
    }

    void stopReadingWaitsForThePlayer()
    {
        auto chat = introduced();
        QVERIFY(chat);
        read(*chat);
        // The stop is added only once the player is really playing, so that there is a reading to
        // end.
        QVERIFY(chat->waitFor([&] { return player(*chat).state() == AudioPlayer::State::Playing; }));
        chat->bloc->add(StopPlayAudio{});
        QVERIFY(chat->waitFor([&] { return player(*chat).stops == 1; }));
        QCOMPARE(player(*chat).state(), AudioPlayer::State::Stopped);

        // A new recording also halts the reading.
        read(*chat);
        QVERIFY(chat->waitFor([&] { return player(*chat).state() == AudioPlayer::State::Playing; }));
        chat->bloc->add(RecordAudio{false});
        // The second stop comes from the RecordAudio event alone; isPrepareAudio shows that the
        // recording went ahead too.
        QVERIFY(chat->waitFor([&] { return player(*chat).stops == 2 && chat->state().isPrepareAudio; }));
    }
};

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestChatReadAloud)
#include "tst_chat_read_aloud.moc"
