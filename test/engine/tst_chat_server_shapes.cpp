// Answers in the shapes real servers stream them: the text shown, how the answer ended and what is
// stored of it, whichever way each server orders roles, text and finish reasons.
#include "feature/chat/bloc/history_recorder.h"
#include "support/chat_fixture.h"

#include <QtTest>

namespace {
const QString completions = QStringLiteral("/v1/chat/completions");
const QString question = QStringLiteral("one two three four");
const QString whole = QStringLiteral("Answer: one two three four");
} // namespace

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

    void answersOfEachServer_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<AnswerEnd>("end");
        QTest::addColumn<QString>("stored"); // the stored end
        QTest::newRow("openai, usage chunk last") << "openai" << whole << AnswerEnd::whole << "";
        QTest::newRow("openai, filtered") << "openai-filter" << "Answer: one" << AnswerEnd::filtered << "content_filter";
        QTest::newRow("openai, tool-call delta") << "openai-tools" << whole << AnswerEnd::whole << "";
        QTest::newRow("llama.cpp, content null") << "llamacpp" << whole << AnswerEnd::whole << "";
        QTest::newRow("vLLM, length cut with text on the finishing chunk")
            << "vllm" << whole << AnswerEnd::lengthLimit << "length";
        QTest::newRow("Ollama, role in every chunk") << "ollama-old" << whole << AnswerEnd::whole << "";
        QTest::newRow("Ollama, role with the first word") << "ollama-new" << whole << AnswerEnd::whole << "";
        QTest::newRow("OpenRouter, comments and finish on the last text")
            << "openrouter" << whole << AnswerEnd::whole << "";
        QTest::newRow("proxy, data: without its space") << "proxy-no-space" << whole << AnswerEnd::whole << "";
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
        standIn->setFault(completions, QStringLiteral("server:") + server + QStringLiteral(",slow-drip:5"));
        const int from = chat.recorder->count();
        chat.bloc->add(SendMassage{.content = question});
        QVERIFY(chat.waitForMessages(3));
        const ChatModelPtr answer = chat.state().massagesDorvi.last();
        QCOMPARE(answer->content, shown);
        QCOMPARE(answer->end, end);
        QCOMPARE(chat.state().massagesDorviApi.last().content, shown);
        QVERIFY(!chat.recorder->changes(from).join(QLatin1Char('\n')).contains(QLatin1String("toast=")));
        const StoredMessage message = storedMessage(*answer);
        QCOMPARE(message.content, shown);
        QCOMPARE(message.end, stored);
        QCOMPARE(chatModelFrom(message)->end, end);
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
        QVERIFY(chat.waitFor([&] { return chat.recorder->changes(from).join(QLatin1Char('\n')).contains("toast="); }));
        QVERIFY(chat.waitFor([&] { return chat.isIdle(); }));
        const ChatModelPtr answer = chat.state().massagesDorvi.last();
        QCOMPARE(answer->content, QStringLiteral("Answer: one"));
        QCOMPARE(answer->end, AnswerEnd::whole);
    }
};

QTEST_GUILESS_MAIN(TestChatServerShapes)
#include "tst_chat_server_shapes.moc"
