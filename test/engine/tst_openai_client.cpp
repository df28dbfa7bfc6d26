#include "config/app_controller/storg/app_storg.h"
#include "core/text_error.h"
#include "feature/chat/model/api_service.h"
#include "openai/openai_chat.h"
#include "openai/openai_exceptions.h"
#include "openai/request_limits.h"
#include "support/chat_fixture.h"
#include "support/told_texts.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>

namespace {

const QString completions = QStringLiteral("/v1/chat/completions");

// Holds what one listener was told. A stream may end with done, with error or, when cancelled,
// with neither, so the two are kept apart and tests check that only the expected one is set.
struct Collected {
    QStringList contents;
    std::exception_ptr error;
    bool done = false;
    // The start of the result shows the type of the exception: "text:" for TextError,
    // "RequestFailedException{" for that type and "other:" for the remaining standard ones.
    // Without an error it is empty. The std::exception handler stands last because handlers are
    // tried in order and it would also catch types derived from it.
    QString errorText() const
    {
        if (!error)
            return {};
        try {
            std::rethrow_exception(error);
        } catch (const TextError &e) {
            return QStringLiteral("text:") + e.text();
        } catch (const RequestFailedException &e) {
            return e.toString();
        } catch (const std::exception &e) {
            return QStringLiteral("other:") + QString::fromUtf8(e.what());
        }
    }
};

// The three callbacks share ownership of the target, so it stays valid for as long as the listener
// exists, even after the test function has let go of its own pointer.
template <typename T> StreamListener<T> collectInto(std::shared_ptr<Collected> into)
{
    return {
        [into](const T &value) {
            if constexpr (std::is_same_v<T, QString>) {
                into->contents << value;
            } else {
                const auto &choice = value.choices.last();
                // Each chunk becomes one entry: its text if it has any, otherwise "|" and the
                // finish reason, otherwise "-". A chunk that carries neither thus still shows up
                // in the list. The choices must not be empty, as last() needs an element.
                into->contents << choice.delta.content.value_or(choice.finishReason ? "|" + *choice.finishReason : QStringLiteral("-"));
            }
        },
        [into](std::exception_ptr error) { into->error = error; },
        [into] { into->done = true; },
    };
}

// QCoro::waitFor never returns from a task that throws: the failure is caught inside.
QCoro::Task<QString> outcome(QCoro::Task<QString> task)
{
    try {
        // The prefix keeps an answer from passing for a failure text when a request succeeds
        // unexpectedly.
        co_return QStringLiteral("ok:") + co_await std::move(task);
    } catch (const TextError &e) {
        co_return e.text();
    }
}

QString failureOf(QCoro::Task<QString> task)
{
    return QCoro::waitFor(outcome(std::move(task)));
}

// Limits small enough for a test to see them act.
RequestLimits tightLimits()
{
    // Limits that are not set here keep their defaults. The language answer may hold 64 << 10,
    // that is 65536 bytes.
    RequestLimits limits;
    limits.replyWithinMs = 800;
    limits.streamSilenceMs = 800;
    limits.languageAnswerBytes = 64 << 10;
    return limits;
}

// Roles alternate starting with the user, so entries(5) runs from user m0 to user m4 with m1 and
// m3 from the assistant. An odd count ends with a user message.
QList<HistoryEntry> entries(int count)
{
    QList<HistoryEntry> list;
    for (int i = 0; i < count; ++i)
        list.append({i % 2 ? QStringLiteral("assistant") : QStringLiteral("user"), QStringLiteral("m%1").arg(i)});
    return list;
}

} // namespace

class TestOpenAIClient : public QObject {
    Q_OBJECT
    std::unique_ptr<StandIn> standIn;

    // Offline, only this machine is reachable: an offline scope's service is elsewhere.
    std::unique_ptr<EngineScope> scope(const QString &lang = QStringLiteral("en"), bool online = true)
    {
        // The settings are completed before the scope is built from them; the address of an
        // offline scope has to be replaced by then.
        AppSettings settings = ChatFixture::settingsFor(standIn->baseUrl());
        if (!online)
            settings.openAiBaseUrl = QStringLiteral("http://api.example.invalid");
        auto env = std::make_unique<EngineScope>(settings, lang);
        env->fakes().connectivity->online = online;
        // Waits until the key is stored, so that the first request already carries "Bearer
        // sk-client".
        QCoro::waitFor(env->scope().appStorg().setApiKey(QStringLiteral("sk-client")));
        return env;
    }

private slots:
    void initTestCase()
    {
        standIn = std::make_unique<StandIn>();
        QVERIFY(standIn->isRunning());
    }
    void init() { standIn->reset(); }

    void exceptionsReadAsTheirText()
    {
        // The exact form matters beyond this test: the in-stream error test compares against the
        // same pattern.
        QCOMPARE(RequestFailedException(QStringLiteral("Incorrect API key"), 401).toString(),
                 QStringLiteral("RequestFailedException{message: Incorrect API key, statusCode: 401}"));
    }

    void theLanguageSample_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sample");
        // The sample leaves out the end of the text: one word gives nothing, three give two and
        // seven give four. A double space counts as an empty word between the two, so "a  b"
        // yields "a" and an empty word, joined as "a ".
        QTest::newRow("one word") << "Hello" << "";
        QTest::newRow("three words") << "one two three" << "one two";
        QTest::newRow("many words") << "a b c d e f g" << "a b c d";
        QTest::newRow("double space") << "a  b" << "a ";
    }
    void theLanguageSample()
    {
        QFETCH(QString, text);
        QFETCH(QString, sample);
        QCOMPARE(ApiService::langCodeQuestion(text),
                 "what is the language code for the following text in one word and put the name between && : \"" + sample + "\"");
    }

    void theLanguageAReplyNames_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<LangChat>("lang");
        QTest::newRow("Arabic in words") << "The language is &&Arabic&&" << LangChat::ar;
        // A bare code counts only between spaces. Here the ampersands touch it, so the result is
        // the default, English, and not French.
        QTest::newRow("code without spaces") << "&&fr&&" << LangChat::en;
        QTest::newRow("code between spaces") << "it is fr here" << LangChat::fr;
        // Where a reply names two languages their order in the text does not decide: Arabic wins
        // although English comes first.
        QTest::newRow("english before arabic") << "english or arabic" << LangChat::ar;
        QTest::newRow("Akan") << "&&Akan&&" << LangChat::tw;
        QTest::newRow("Spanish") << "&&SPANISH&&" << LangChat::es;
        QTest::newRow("Turkish") << "&&Turkish&&" << LangChat::tr;
        QTest::newRow("Russian") << "&&Russian&&" << LangChat::ru;
        // A reply without a known language falls back to English, so callers get a usable value in
        // any case.
        QTest::newRow("nothing known") << "&&Klingon&&" << LangChat::en;
    }
    void theLanguageAReplyNames()
    {
        QFETCH(QString, reply);
        QFETCH(LangChat, lang);
        QCOMPARE(ApiService::langCodeFromReply(reply), lang);
    }

    void theLanguageRequestSendsTheLastThreeEntries()
    {
        auto env = scope();
        ApiService api(env->scope());
        QCOMPARE(QCoro::waitFor(api.sendMessageLang(makeCancelToken(), entries(5))), QStringLiteral("Answer: m4"));
        const QList<QJsonObject> sent = chatRequests(*standIn, completions, false);
        QCOMPARE(sent.size(), 1);
        // Compared as bytes, so the order of the keys counts, as does the absence of "stream" in a
        // request that expects a single answer.
        QCOMPARE(requestBody(sent.first()),
                 QByteArray("{\"model\":\"gpt-3.5-turbo\",\"max_tokens\":3000,\"messages\":[{\"role\":\"user\",\"content\":\"m2\"},"
                            "{\"role\":\"assistant\",\"content\":\"m3\"},{\"role\":\"user\",\"content\":\"m4\"}]}"));
        QCOMPARE(sent.first().value(QStringLiteral("headers")).toObject().value(QStringLiteral("authorization")).toString(),
                 QStringLiteral("Bearer sk-client"));
        QCOMPARE(QCoro::waitFor(api.getLangCode(makeCancelToken(), QStringLiteral("مرحبا بك في البيت"))), LangChat::ar);
    }

    void languageRequestFailuresBecomeTexts_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("text");
        QTest::newRow("offline") << "en" << "" << false << false << "No internet connection";
        QTest::newRow("error body") << "en" << "lang-error" << true << false
                                    << serverSaid("The server had an error while processing your request.");
        QTest::newRow("not JSON") << "en" << "nonjson" << true << false << "Something went wrong ,please try again";
        // A dropped connection reads as missing internet here, whereas the library fetch reports
        // the same fault as "went wrong".
        QTest::newRow("reset") << "en" << "drop" << true << false << "No internet connection";
        QTest::newRow("cancelled while waiting") << "en" << "hang" << true << true << "Process Canceled";
        QTest::newRow("Arabic interface") << "ar" << "" << false << false << "لا يوجد اتصال بالإنترنت";
        QTest::newRow("Twi interface") << "tw" << "nonjson" << true << false << "Eni ntumi nnidi, mesrɛ wo san bra";
        QTest::newRow("never answers") << "en" << "hang" << true << false << "No internet connection";
        // This answer runs past the 65536 bytes allowed by tightLimits. Breaking the size limit
        // gives the general text, while breaking the time limit, as in the row above, gives the
        // connection text.
        QTest::newRow("endless answer") << "en" << "oversized:4" << true << false << "Something went wrong ,please try again";
        QTest::newRow("key refused") << "en" << "status:401" << true << false << "The service refused the key";
        QTest::newRow("too many requests") << "tr" << "status:429" << true << false << "Çok fazla istek, lütfen daha sonra tekrar deneyin";
    }
    void languageRequestFailuresBecomeTexts()
    {
        QFETCH(QString, lang);
        QFETCH(QString, fault);
        QFETCH(bool, online);
        QFETCH(bool, cancel);
        QFETCH(QString, text);
        const ScopedRequestLimits limits(tightLimits());
        auto env = scope(lang, online);
        standIn->setFault(completions, fault);
        ApiService api(env->scope());
        const CancelTokenPtr token = makeCancelToken();
        // Cancels after 100 ms, well before the 800 ms reply limit, so the hanging request ends by
        // the token and not by the timeout, which would give another text. The lambda's copy of
        // the pointer keeps the token alive until then.
        if (cancel)
            QTimer::singleShot(100, token.get(), [token] { token->cancel(); });
        QCOMPARE(failureOf(api.sendMessageLang(token, entries(1))), text);
        if (!online)
            QVERIFY(chatRequests(*standIn, completions).isEmpty());
    }

    void theStreamDeliversChunksAndEnds()
    {
        auto env = scope();
        ApiService api(env->scope());
        auto got = std::make_shared<Collected>();
        StreamSubscription subscription = api.sendMessage(makeCancelToken(), {{QStringLiteral("user"), QStringLiteral("a b")}})
                                              .listen(collectInto<OpenAIStreamChatCompletionModel>(got));
        QTRY_VERIFY(got->done);
        // The "-" is an opening chunk with neither text nor finish reason. Then come "Answer:" and
        // one piece for each word of "a b", each with its leading space, and last the chunk with
        // the finish reason "stop".
        QCOMPARE(got->contents, (QStringList{"-", "Answer:", " a", " b", "|stop"}));
        QVERIFY(!got->error);
        QCOMPARE(standIn->requests().last().toObject().value(QStringLiteral("headers")).toObject()
                     .value(QStringLiteral("authorization")).toString(), QStringLiteral("Bearer sk-client"));
    }

    void streamFailuresReachTheListener_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("online");
        // The "text:" in front demands a TextError; an exception of another type with the same
        // words would not match.
        QTest::addColumn<QString>("error");
        QTest::newRow("offline") << "" << false << "text:No internet connection";
        QTest::newRow("error body over lines")
            << "error-body:400" << true << "text:" + serverSaid("This model's maximum context length is 4097 tokens (stand-in error).");
        QTest::newRow("status without error body") << "status:502" << true << "text:" + serverSaid("stand-in fault");
        QTest::newRow("reset") << "drop" << true << "text:No internet connection";
        QTest::newRow("malformed line") << "malformed" << true << "text:Something went wrong ,please try again";
        QTest::newRow("key refused in an error body") << "error-body:401" << true << "text:The service refused the key";
        QTest::newRow("forbidden") << "status:403" << true << "text:The service refused the key";
        QTest::newRow("too many requests") << "status:429" << true << "text:Too many requests, please try again later";
        // Nothing arrives at all, so the 800 ms limit on silence ends this one.
        QTest::newRow("silent server") << "hang" << true << "text:No internet connection";
        QTest::newRow("endless line") << "oversized:8" << true << "text:Something went wrong ,please try again";
        QTest::newRow("binary noise") << "garbage" << true << "text:Something went wrong ,please try again";
    }
    void streamFailuresReachTheListener()
    {
        QFETCH(QString, fault);
        QFETCH(bool, online);
        QFETCH(QString, error);
        const ScopedRequestLimits limits(tightLimits());
        auto env = scope(QStringLiteral("en"), online);
        standIn->setFault(completions, fault);
        ApiService api(env->scope());
        auto got = std::make_shared<Collected>();
        StreamSubscription subscription = api.sendMessage(makeCancelToken(), {{QStringLiteral("user"), QStringLiteral("q")}})
                                              .listen(collectInto<OpenAIStreamChatCompletionModel>(got));
        QTRY_VERIFY_WITH_TIMEOUT(got->error, 15000);
        // Only the beginning has to match; the whole text is printed when it does not.
        QVERIFY2(got->errorText().startsWith(error), qPrintable(got->errorText()));
        // An error is the end of the stream, so done must not be reported along with it.
        QVERIFY(!got->done);
        if (!online)
            QVERIFY(chatRequests(*standIn, completions).isEmpty());
        // Replies released with deleteLater are destroyed here, so one still found below would be
        // a leak.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(env->scope().network().findChildren<QNetworkReply *>().isEmpty());
    }

    // The limit is on silence, not on the whole answer: a slow drip that never pauses that long arrives whole.
    void aSlowStreamWithinTheSilenceLimitArrivesWhole()
    {
        RequestLimits tight = tightLimits();
        // Pieces come 200 ms apart, inside the 600 ms limit. With "Answer:" and six words the
        // whole answer takes about 1400 ms, so a limit on the total time would cut it off.
        tight.streamSilenceMs = 600;
        const ScopedRequestLimits limits(tight);
        auto env = scope();
        standIn->setFault(completions, QStringLiteral("slow-drip:200"));
        ApiService api(env->scope());
        auto got = std::make_shared<Collected>();
        StreamSubscription subscription =
            api.sendMessage(makeCancelToken(), {{QStringLiteral("user"), QStringLiteral("one two three four five six")}})
                .listen(collectInto<OpenAIStreamChatCompletionModel>(got));
        // Waiting for either outcome lets an unexpected error show its text at once instead of
        // running into the timeout.
        QTRY_VERIFY_WITH_TIMEOUT(got->done || got->error, 15000);
        QCOMPARE(got->errorText(), QString());
        QCOMPARE(got->contents.last(), QStringLiteral("|stop"));
    }

    void documentBotFailures_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("error");
        QTest::newRow("server failure") << "status:500" << "text:" + serverSaid("stand-in fault");
        QTest::newRow("key refused") << "status:401" << "text:The service refused the key";
        QTest::newRow("forbidden") << "status:403" << "text:The service refused the key";
        QTest::newRow("too many requests") << "status:429" << "text:Too many requests, please try again later";
        QTest::newRow("silent server") << "hang" << "text:No internet connection";
    }
    void documentBotFailures()
    {
        QFETCH(QString, fault);
        QFETCH(QString, error);
        const ScopedRequestLimits limits(tightLimits());
        auto env = scope();
        // The document bot is asked under its own path, so a fault set on the completions path
        // would not touch it.
        standIn->setFault(QStringLiteral("/api/v1/chat"), fault);
        ApiService api(env->scope());
        auto got = std::make_shared<Collected>();
        // The bot's stream delivers plain strings, not chunk models, which is why the listener is
        // made for QString.
        StreamSubscription subscription = api.sendMessageChatBoot(makeCancelToken(), {{QStringLiteral("user"), QStringLiteral("q")}})
                                              .listen(collectInto<QString>(got));
        QTRY_VERIFY_WITH_TIMEOUT(got->error, 15000);
        QCOMPARE(got->errorText(), error);
        QVERIFY(got->contents.isEmpty());
    }

    void cancellingStopsTheStreamSilently_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("after the answer began") << "slow-drip:150";
        QTest::newRow("before the answer began") << "hang";
    }
    void cancellingStopsTheStreamSilently()
    {
        QFETCH(QString, fault);
        auto env = scope();
        standIn->setFault(completions, fault);
        ApiService api(env->scope());
        const CancelTokenPtr token = makeCancelToken();
        auto got = std::make_shared<Collected>();
        StreamSubscription subscription =
            api.sendMessage(token, {{QStringLiteral("user"), QStringLiteral("one two three four five six")}})
                .listen(collectInto<OpenAIStreamChatCompletionModel>(got));
        // Cancelling makes sense only once the request has reached the server; otherwise the row
        // would test a request that was never sent.
        QTRY_COMPARE(chatRequests(*standIn, completions).size(), 1);
        // The hanging server sends no pieces, so only the slow one can be waited for. Two entries
        // mean that the answer is under way but far from complete.
        if (fault.startsWith(QLatin1String("slow")))
            QTRY_VERIFY(got->contents.size() >= 2);
        token->cancel(QStringLiteral("Process Canceled"));
        // Taken right after the cancel, before the event loop runs again, so that any piece
        // delivered later shows as a difference.
        const qsizetype received = got->contents.size();
        QTest::qWait(500); // three more pieces would have come by now
        QCOMPARE(got->contents.size(), received);
        // A cancelled stream reports neither an end nor an error, so the code that cancels has to
        // do its own tidying up and cannot wait for a callback.
        QVERIFY(!got->done);
        QVERIFY(!got->error);
    }

    // However a server words an error inside the stream, it arrives as a RequestFailedException with
    // the server's own message, after the words that came before it.
    void inStreamErrorsCarryTheServersWords_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("message");
        const QString overloaded = QStringLiteral("the server is overloaded (stand-in error)");
        QTest::newRow("data line with an error object") << "llamacpp-error" << overloaded;
        QTest::newRow("older error: line") << "llamacpp-error-line" << overloaded;
        QTest::newRow("object: error") << "vllm-error" << overloaded;
        QTest::newRow("error as a text") << "error-string" << overloaded;
        QTest::newRow("mid-stream error of a proxy") << "openrouter-error" << "Provider disconnected unexpectedly";
    }
    void inStreamErrorsCarryTheServersWords()
    {
        QFETCH(QString, server);
        QFETCH(QString, message);
        standIn->setFault(completions, QStringLiteral("server:") + server);
        // Declared before the chat that is given it, and therefore destroyed after it.
        QNetworkAccessManager network;
        OpenAIChat chat(network, standIn->baseUrl(), QStringLiteral("gpt-3.5-turbo"), QStringLiteral("sk-x"));
        auto got = std::make_shared<Collected>();
        StreamSubscription subscription =
            chat.createStream({{OpenAIChatMessageRole::user, QStringLiteral("one two three four")}}, makeCancelToken())
                .listen(collectInto<OpenAIStreamChatCompletionModel>(got));
        QTRY_VERIFY_WITH_TIMEOUT(got->error, 10000);
        // The status is 200 because the HTTP reply itself succeeded; the error only came up inside
        // its body.
        QCOMPARE(got->errorText(), QStringLiteral("RequestFailedException{message: %1, statusCode: 200}").arg(message));
        // Pieces received before the error are kept, so a partial answer can still be shown.
        QVERIFY(got->contents.join(QString()).contains(QLatin1String("Answer:")));
        QVERIFY(!got->done);
    }

    void aTokenCancelledBeforeTheRequestEndsItAtOnce()
    {
        QNetworkAccessManager network;
        OpenAIChat chat(network, standIn->baseUrl(), QStringLiteral("gpt-3.5-turbo"), QStringLiteral("sk-x"));
        const CancelTokenPtr stop = makeCancelToken();
        // Cancelled before the stream is created, which is a different path from cancelling a
        // running request.
        stop->cancel();
        auto got = std::make_shared<Collected>();
        StreamSubscription subscription =
            chat.createStream({{OpenAIChatMessageRole::user, QStringLiteral("q")}}, stop).listen(collectInto<OpenAIStreamChatCompletionModel>(got));
        // Gives a request that was sent by mistake time to answer, as the check below could
        // otherwise pass too early.
        QTest::qWait(300);
        QVERIFY(got->contents.isEmpty() && !got->done && !got->error);
    }

    void theRequestBodyKeepsItsKeyOrder()
    {
        QNetworkAccessManager network;
        // Nothing is sent to this address; only the URL and the bodies are built. Its trailing
        // slash must not become a double one in front of "v1".
        OpenAIChat chat(network, QStringLiteral("http://127.0.0.1:1/"), QStringLiteral("local-model"), {});
        QCOMPARE(chat.completionsUrl(), QUrl(QStringLiteral("http://127.0.0.1:1/v1/chat/completions")));
        QCOMPARE(chat.streamBody({{OpenAIChatMessageRole::system, QStringLiteral("s \"quoted\"\n")},
                                  {OpenAIChatMessageRole::assistant, QStringLiteral("مرحبا")}}),
                 QByteArray("{\"model\":\"local-model\",\"stream\":true,\"messages\":[{\"role\":\"system\",\"content\":\"s \\\"quoted\\\"\\n\"},"
                            "{\"role\":\"assistant\",\"content\":\"") + QStringLiteral("مرحبا").toUtf8() + "\"}]}");
        QCOMPARE(ApiService::chatBootBody(QStringLiteral("bot"), {{QStringLiteral("user"), QStringLiteral("q")}}),
                 QByteArray("{\"chatId\":\"bot\",\"messages\":[{\"role\":\"user\",\"content\":\"q\"}],\"stream\":true}"));
    }

    void theDocumentBotStreamsText()
    {
        auto env = scope();
        ApiService api(env->scope());
        auto got = std::make_shared<Collected>();
        StreamSubscription subscription = api.sendMessageChatBoot(makeCancelToken(), {{QStringLiteral("user"), QStringLiteral("سؤال قصير")}})
                                              .listen(collectInto<QString>(got));
        QTRY_VERIFY(got->done);
        // The pieces are joined first, so the test depends on the text and not on where the server
        // splits it.
        QCOMPARE(got->contents.join(QString()), QStringLiteral("Document answer: سؤال قصير"));
    }
};

QTEST_GUILESS_MAIN(TestOpenAIClient)
#include "tst_openai_client.moc"
