// Answers in the shapes real servers stream them: the text shown, how the answer ended and what is
// stored of it, whichever way each server orders roles, text and finish reasons.
#include "data/local_storg/share_preferences.h"
#include "feature/chat/bloc/chat_history.h"
#include "feature/chat/bloc/history_recorder.h"
#include "support/chat_fixture.h"

#include <QCoroTask>
#include <QtTest>

namespace {
const QString completions = QStringLiteral("/v1/chat/completions");
const QString question = QStringLiteral("one two three four");
const QString whole = QStringLiteral("Answer: one two three four");
// What the stand-in's reasoning shapes think before they answer.
const QString thought = QStringLiteral("The person counts to **four**, so the answer repeats the count.");

// The first text comes at one second, everything after it at thirteen: twelve seconds of thinking.
class TwelveSecondsOfThought : public ThoughtClock {
public:
    // std::exchange hands back the old value and leaves false behind: the first call gives 1000
    // and each later one 13000, a difference of 12000 ms however often the chat asks.
    qint64 nowMs() const override { return std::exchange(m_first, false) ? 1000 : 13000; }

private:
    // Mutable because nowMs() is const in the base class and still has to remember that it was
    // called. The object serves one answer; a second would see 13000 from the start.
    mutable bool m_first = true;
};
} // namespace

// Lets the enum be a column of the test data and be fetched with QFETCH.
Q_DECLARE_METATYPE(AnswerEnd)

class TestChatServerShapes : public QObject {
    Q_OBJECT
    std::unique_ptr<StandIn> standIn;

private slots:
    void initTestCase()
    {
        standIn = std::make_unique<StandIn>();
        QVERIFY(standIn->isRunning());
    }
    void init() { standIn->reset(); }

    // Each row names a stream shape and the same four results. A whole answer is stored with an
    // empty end, a cut one with the reason the server gave, such as "length".
    void answersOfEachServer_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<AnswerEnd>("end");
        QTest::addColumn<QString>("stored"); // the stored end
        QTest::newRow("openai, usage chunk last") << "openai" << whole << AnswerEnd::whole << "";
        // The filter stops the stream after the first word, and the text that came before it is
        // kept.
        QTest::newRow("openai, filtered") << "openai-filter" << "Answer: one" << AnswerEnd::filtered << "content_filter";
        QTest::newRow("openai, tool-call delta") << "openai-tools" << whole << AnswerEnd::whole << "";
        QTest::newRow("llama.cpp, content null") << "llamacpp" << whole << AnswerEnd::whole << "";
        QTest::newRow("vLLM, length cut with text on the finishing chunk")
            << "vllm" << whole << AnswerEnd::lengthLimit << "length";
        QTest::newRow("Ollama, role in every chunk") << "ollama-old" << whole << AnswerEnd::whole << "";
        QTest::newRow("Ollama, role with the first word") << "ollama-new" << whole << AnswerEnd::whole << "";
        QTest::newRow("OpenRouter, comments and finish on the last text")
            << "openrouter" << whole << AnswerEnd::whole << "";
        // Server-sent events allow the space after the colon to be left out, so the parser may not
        // count on it.
        QTest::newRow("proxy, data: without its space") << "proxy-no-space" << whole << AnswerEnd::whole << "";
        // With a reason on each chunk, stopping at the first one would lose the rest of the text;
        // the row expects all of it.
        QTest::newRow("proxy, finish reason on every chunk") << "proxy-finish-every" << whole << AnswerEnd::whole << "";
    }
    void answersOfEachServer()
    {
        QFETCH(QString, server);
        QFETCH(QString, shown);
        QFETCH(AnswerEnd, end);
        QFETCH(QString, stored);
        ChatFixture chat(standIn->baseUrl(), QStringLiteral("en"));
        QVERIFY(chat.waitForMessages(1));
        // Set after the introduction has arrived, so only the question below gets this shape. The
        // two parts are joined by a comma, for example "server:vllm,slow-drip:5".
        standIn->setFault(completions, QStringLiteral("server:") + server + QStringLiteral(",slow-drip:5"));
        const int from = chat.recorder->count();
        chat.bloc->add(SendMassage{.content = question});
        QVERIFY(chat.waitForMessages(3));
        const ChatModelPtr answer = chat.state().massagesDorvi.last();
        QCOMPARE(answer->content, shown);
        QCOMPARE(answer->end, end);
        // The history kept for the next request must hold the same text as the message on screen.
        QCOMPARE(chat.state().massagesDorviApi.last().content, shown);
        // No shape may be reported as an error, not even the filtered or the length-cut one.
        QVERIFY(!chat.recorder->changes(from).join(QLatin1Char('\n')).contains(QLatin1String("toast=")));
        // Goes to the stored form and back, so that a reopened conversation still knows how the
        // answer ended.
        const StoredMessage message = storedMessage(*answer);
        QCOMPARE(message.content, shown);
        QCOMPARE(message.end, stored);
        QCOMPARE(chatModelFrom(message)->end, end);
    }

    // Thinking is kept apart from the answer whichever way the server hands it over: shown and stored
    // with the answer, timed from its first words to the answer's, never sent back nor counted.
    void reasoningOfEachServer_data()
    {
        QTest::addColumn<QString>("server");
        QTest::newRow("llama.cpp, reasoning_content") << "llamacpp-reasoning";
        QTest::newRow("DeepSeek, reasoning_content beside content null") << "deepseek";
        QTest::newRow("OpenRouter, reasoning with reasoning_details") << "openrouter-reasoning";
        QTest::newRow("Ollama, <think> in the content, tags cut") << "ollama-think";
        // The stream begins inside the thinking and only the closing tag arrives, so the split has
        // to be found without an opening tag.
        QTest::newRow("template opened the block: </think> only") << "think-open";
    }
    void reasoningOfEachServer()
    {
        QFETCH(QString, server);
        ChatFixture chat(standIn->baseUrl(), QStringLiteral("en"));
        QVERIFY(chat.waitForMessages(1));
        TwelveSecondsOfThought clock;
        // Installed before the question, so that the start and the end of the thinking are both
        // read from this clock.
        chat.bloc->setThoughtClock(&clock);
        SharePreferencesClass &preferences = chat.env.scope().sharePreferences();
        // Read beforehand because the check below is about the increase; a count that has not been
        // stored yet is taken as 0.
        const qint64 wordsBefore = QCoro::waitFor(preferences.getNumberOfWord()).value_or(0);
        standIn->setFault(completions, QStringLiteral("server:") + server + QStringLiteral(",slow-drip:7"));
        chat.bloc->add(SendMassage{.content = question});
        QVERIFY(chat.waitForMessages(3));
        const ChatModelPtr answer = chat.state().massagesDorvi.last();
        QCOMPARE(answer->content, whole);
        QCOMPARE(answer->reasoning, thought);
        // 13000 less 1000, from the two readings of the clock.
        QCOMPARE(answer->thoughtMs, std::optional<qint64>(12000));
        QCOMPARE(chat.state().massagesDorviApi.last().content, whole);
        // The day's count grows by the answer's words alone (added twice, as words and as a message).
        const qint64 counted = wordsBefore + 2 * ChatHistory::countWords(whole);
        // Waits for at least the expected count and then compares exactly, so that counting too
        // much fails as well as counting too little.
        QVERIFY(chat.waitFor([&] { return QCoro::waitFor(preferences.getNumberOfWord()).value_or(0) >= counted; }));
        QCOMPARE(QCoro::waitFor(preferences.getNumberOfWord()).value_or(0), counted);

        const StoredMessage stored = storedMessage(*answer);
        QCOMPARE(stored.content, whole);
        QCOMPARE(stored.reasoning, thought);
        QCOMPARE(chatModelFrom(stored)->reasoning, thought);
        QCOMPARE(chatModelFrom(stored)->thoughtMs, std::optional<qint64>(12000));

        standIn->setFault(completions, QStringLiteral("server:openai"));
        // A second question is needed because only the request after an answer shows what is sent
        // back of it.
        chat.bloc->add(SendMassage{.content = QStringLiteral("five")});
        QVERIFY(chat.waitForMessages(5));
        const QList<QJsonObject> sent = chatRequests(*standIn, completions, true);
        const QByteArray body = requestBody(sent.last());
        // "counts to" occurs in the thinking but not in the answer, and "think>" is the end of the
        // opening and the closing tag alike, so both the text and the markup are covered.
        QVERIFY2(!body.contains("counts to") && !body.contains("think>"), body.constData());
        const QJsonArray messages = QJsonDocument::fromJson(body).object().value(QStringLiteral("messages")).toArray();
        // The new question is the last entry, so the earlier answer stands just before it.
        QCOMPARE(messages.at(messages.size() - 2).toObject().value(QStringLiteral("content")).toString(), whole);
    }

    // The words before a server's error stay with the answer; none of it is taken for a cut answer.
    void anErrorInsideTheStreamKeepsTheWordsBeforeIt_data()
    {
        QTest::addColumn<QString>("server");
        QTest::newRow("llama.cpp data error") << "llamacpp-error";
        QTest::newRow("llama.cpp error line") << "llamacpp-error-line";
        QTest::newRow("vLLM object error") << "vllm-error";
        QTest::newRow("OpenRouter mid-stream error") << "openrouter-error";
    }
    void anErrorInsideTheStreamKeepsTheWordsBeforeIt()
    {
        QFETCH(QString, server);
        ChatFixture chat(standIn->baseUrl(), QStringLiteral("en"));
        QVERIFY(chat.waitForMessages(1));
        standIn->setFault(completions, QStringLiteral("server:") + server);
        const int from = chat.recorder->count();
        chat.bloc->add(SendMassage{.content = question});
        // The error is known by its toast; the wait for idle comes after it, so the message is
        // read when nothing changes it any more.
        QVERIFY(chat.waitFor([&] { return chat.recorder->changes(from).join(QLatin1Char('\n')).contains("toast="); }));
        QVERIFY(chat.waitFor([&] { return chat.isIdle(); }));
        const ChatModelPtr answer = chat.state().massagesDorvi.last();
        QCOMPARE(answer->content, QStringLiteral("Answer: one"));
        // The text is incomplete, but neither a length limit nor a filter ended it, so the end
        // keeps its ordinary value.
        QCOMPARE(answer->end, AnswerEnd::whole);
    }
};

QTEST_GUILESS_MAIN(TestChatServerShapes)
#include "tst_chat_server_shapes.moc"
