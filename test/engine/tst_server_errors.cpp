/*
 * Makes a StandIn server answer with a named error, asks it through the chat stream, the document
 * bot and the transcription, and compares the text a person would read. A fault is set before the
 * fixture sends anything and cleared by reset() at the end of the test. Two tests go without the
 * server: one asks FailureTable directly for its sentences, the other gives raw bodies to
 * ServerError::read() to pin down how message and code are found.
 */
#include "feature/chat/model/api_service.h"
#include "feature/chat/model/failure_table.h"
#include "feature/chat/model/voice_recording.h"
#include "openai/openai_exceptions.h"
#include "openai/server_error.h"
#include "support/stand_in.h"
#include "support/task_outcome.h"
#include "support/told_texts.h"
#include "support/voice_fixture.h"

#include <QFile>
#include <QtTest>

namespace {

const QByteArray mpeg4Header = QByteArray::fromHex("0000001c667479704d344120000000004d34412069736f6d6d703432");
const QString noQuota = QStringLiteral("Your account has no quota left: add credit or check your plan");

} // namespace

// What a person reads when a server answers with an error: each real server's shape, through each
// service that asks one, comes out as the same text.
class TestServerErrors : public QObject {
    Q_OBJECT
    StandIn standIn;

    // Asks one question over a stream and waits for its end. The result is the told text, an empty
    // string if the stream ended without an error, "not told: ..." for an exception that is no
    // TextError, or "no end" after ten seconds, so a failed comparison shows which of these
    // happened.
    QString streamFailure(VoiceFixture &fixture, bool documentBot)
    {
        // Shared with the callbacks, which hold their own copies: one that runs after the timeout
        // has returned still writes to live memory.
        auto failure = std::make_shared<QString>();
        auto ended = std::make_shared<bool>(false);
        auto onError = [failure, ended](std::exception_ptr error) {
            // Rethrowing is the way to learn the type behind an exception_ptr. A TextError already
            // carries the text meant for the person.
            try {
                std::rethrow_exception(error);
            } catch (const TextError &e) {
                *failure = e.text();
            } catch (const std::exception &e) {
                *failure = QStringLiteral("not told: ") + QString::fromUtf8(e.what());
            }
            *ended = true;
        };
        const QList<HistoryEntry> history{{QStringLiteral("user"), QStringLiteral("q")}};
        // Declared outside the branches so that the subscription lives on through the wait below.
        StreamSubscription subscription;
        if (documentBot)
            subscription = fixture.api.sendMessageChatBoot(makeCancelToken(), history)
                               .listen({[](const QString &) {}, onError, [ended] { *ended = true; }});
        else
            subscription = fixture.api.sendMessage(makeCancelToken(), history)
                               .listen({[](const OpenAIStreamChatCompletionModel &) {}, onError, [ended] { *ended = true; }});
        // Runs the event loop while waiting; without it neither the reply nor the callbacks could
        // arrive.
        if (!QTest::qWaitFor([&] { return *ended; }, 10000))
            return QStringLiteral("no end");
        return *failure;
    }

    // Writes a recording that holds nothing but the header bytes and returns how its transcription
    // failed. With the fault set the server answers with an error whatever the file holds.
    QString transcriptionFailure(VoiceFixture &fixture)
    {
        const QString path = voice_recording::recordingPath(fixture.fakes().directories->applicationSupport());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(mpeg4Header);
        file.close();
        return outcomeOf(fixture.api.convertAudioToText(path, makeCancelToken())).failure;
    }

private slots:
    void initTestCase() { QVERIFY(standIn.isRunning()); }

    void eachServersErrorIsToldInItsOwnWords_data()
    {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("told");
        QTest::newRow("OpenAI, context too long") << "openai-context"
            << serverSaid("This model's maximum context length is 8192 tokens. However, your messages resulted in 9011 "
                          "tokens. Please reduce the length of the messages.");
        // Quota and rate limit are told in the app's own sentences, not the server's, so these two
        // rows do without serverSaid().
        QTest::newRow("OpenAI, no quota left") << "openai-quota" << noQuota;
        QTest::newRow("OpenAI, too many requests") << "openai-rate" << "Too many requests, please try again later";
        QTest::newRow("OpenAI, server error") << "openai-server"
            << serverSaid("The server had an error while processing your request. Sorry about that!");
        QTest::newRow("OpenRouter, no credits") << "openrouter-credits" << serverSaid("Insufficient credits. Add more credits to continue.");
        QTest::newRow("Ollama, native") << "ollama-native" << serverSaid("model 'llama3' not found, try pulling it first");
        QTest::newRow("Ollama, OpenAI layer") << "ollama-openai" << serverSaid("model \"llama3\" not found, try pulling it first");
        QTest::newRow("vLLM") << "vllm"
            << serverSaid("This model's maximum context length is 4096 tokens. However, you requested 5000 tokens.");
        QTest::newRow("llama.cpp, loading") << "llamacpp-loading" << serverSaid("Loading model");
        // The reply is a page, but the expected text holds none of its markup.
        QTest::newRow("a proxy's page") << "proxy-html" << serverSaid("502 Bad Gateway");
    }
    void eachServersErrorIsToldInItsOwnWords()
    {
        QFETCH(QString, profile);
        QFETCH(QString, told);
        // Set on "/" so that one fault covers the different paths of the three services asked
        // below.
        standIn.setFault(QStringLiteral("/"), QStringLiteral("server-error:") + profile);
        VoiceFixture fixture(standIn.baseUrl());
        QCOMPARE(streamFailure(fixture, false), told);
        QCOMPARE(streamFailure(fixture, true), told);
        QCOMPARE(transcriptionFailure(fixture), told);
        standIn.reset();
    }

    void theServersWordsArePlainShortAndIsolated()
    {
        standIn.setFault(QStringLiteral("/"), QStringLiteral("server-error:long"));
        VoiceFixture fixture(standIn.baseUrl());
        const QString told = streamFailure(fixture, false);
        standIn.reset();
        // U+2068 opens a directional isolate and U+2069 closes it, so server words written in the
        // other direction cannot reorder the sentence around them.
        const QString prefix = QStringLiteral("The server answered with an error: ") + QChar(0x2068);
        QVERIFY2(told.startsWith(prefix) && told.endsWith(QChar(0x2069)), qPrintable(told));
        // Takes off the sentence with its opening isolate and then the closing one, leaving just
        // the server's words: "Loading model" out of the full text, for example.
        const QString words = told.mid(prefix.size()).chopped(1);
        // The length is exact although the text ends in an ellipsis, so the ellipsis counts
        // towards maxLength and is not added on top.
        QCOMPARE(words.size(), ServerError::maxLength);
        // The tags are still there as plain characters: in this error the server's markup is kept
        // as text and not stripped.
        QVERIFY(words.startsWith(QStringLiteral("<b>upstream</b> failed: the upstream model")));
        QVERIFY(words.endsWith(QChar(0x2026)));
        // U+202E would show the characters after it in reverse order.
        QVERIFY(!words.contains(QChar(0x202E)));
        QVERIFY(!words.contains(QLatin1Char('\n')));
    }

    void theTextFollowsTheInterfaceLanguage()
    {
        standIn.setFault(QStringLiteral("/"), QStringLiteral("server-error:llamacpp-loading"));
        VoiceFixture fixture(standIn.baseUrl(), {}, QStringLiteral("ar"));
        // Only the sentence around them is translated; the server's words stay as they were sent.
        QCOMPARE(streamFailure(fixture, false), QStringLiteral("ردّ الخادم بخطأ: ") + QChar(0x2068) + QStringLiteral("Loading model") + QChar(0x2069));
        standIn.reset();
    }

    // Inside a stream the server answered 200; its words are told all the same.
    void anErrorInsideTheStreamIsToldInTheServersWords()
    {
        const FailureTable table(*lookupAppLocalizations(QStringLiteral("en")));
        QCOMPARE(table.told(RequestFailedException(QStringLiteral("Loading model"), 200), ""), serverSaid("Loading model"));
        // Without words, a 200 has nothing to tell and gets the general text, while a 502 is told
        // by its number.
        QCOMPARE(table.told(RequestFailedException(QString(), 200), ""), QStringLiteral("Something went wrong ,please try again"));
        QCOMPARE(table.told(RequestFailedException(QString(), 502), ""), serverSaid("502"));
        // The code alone picks the quota text here, as the message is empty; a bare 429 could as
        // well mean too many requests.
        QCOMPARE(table.toldForServer(429, {}, QStringLiteral("credit_balance_exhausted")), noQuota);
    }

    // The expected message is the body's own text where it has one, otherwise status and reason
    // joined: 503 and "Service Unavailable" give "503 Service Unavailable".
    void bodyShapes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("code");
        QTest::newRow("FastAPI detail") << 404 << QByteArray(R"({"detail":"Not Found"})") << "" << "Not Found" << "";
        // The trailing line break is trimmed.
        QTest::newRow("plain text") << 500 << QByteArray("upstream timed out\n") << "" << "upstream timed out" << "";
        QTest::newRow("empty body") << 503 << QByteArray() << "Service Unavailable" << "503 Service Unavailable" << "";
        QTest::newRow("HTML without a reason") << 504 << QByteArray("<html><title>504 Gateway Time-out</title></html>") << ""
                                               << "504 Gateway Time-out" << "";
        // The code is read even though the message has to fall back to status and reason.
        QTest::newRow("error object without message") << 500 << QByteArray(R"({"error":{"code":"boom"}})") << "Internal Server Error"
                                                      << "500 Internal Server Error" << "boom";
        // With a null code the type takes its place, so a quota error is still known as one.
        QTest::newRow("quota named by type only") << 429 << QByteArray(R"({"error":{"message":"m","type":"insufficient_quota","code":null}})")
                                                  << "" << "m" << "insufficient_quota";
    }
    void bodyShapes()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, reason);
        QFETCH(QString, message);
        QFETCH(QString, code);
        const ServerError said = ServerError::read(status, body, reason);
        QCOMPARE(said.message, message);
        QCOMPARE(said.code, code);
    }
};

QTEST_MAIN(TestServerErrors)
#include "tst_server_errors.moc"
