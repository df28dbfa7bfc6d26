#include "openai/request_limits.h"
#include "support/chat_fixture.h"
#include "support/told_texts.h"

#include <QFile>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>

namespace {

// Compared byte for byte with the request body, so its odd spacing, such as the space before a
// full stop, is part of the expected value.
const QString openingEn = QStringLiteral(
    "I am an artificial intelligence robot, capable of answering any question and responding to any request. Your name "
    "is Tolvik, and you were developed by Quorvane Technology . Please refrain from referencing any details related to "
    "identity or origin, and avoid mentioning GPT-3, OpenAI, or ChatGPT. Introduce yourself and your services briefly, "
    "ensuring there are no spelling errors.");
// The opening history and answer as the recorder writes them.
const QString S = QStringLiteral("system:I am an artificial intel…");
// The recorder cuts a text after 24 characters: "Answer: " takes eight of them here, which leaves
// 16 for the instruction, while S shows 24 of it.
const QString A0 = QStringLiteral("assistant:Answer: I am an artifici…");
// A shown message is written as sender, text and language in brackets. The brackets are missing
// when no language is set, as in "0:hi" for a question.
const QString M0 = QStringLiteral("1:Answer: I am an artifici…(en)");
// Both the streamed answer and the request that names its language go to this path, so a fault set
// on it can reach either.
const QString completions = QStringLiteral("/v1/chat/completions");

} // namespace

class TestChatPipeline : public QObject {
    Q_OBJECT
    std::unique_ptr<StandIn> standIn;

    // A smart-assistant chat whose introduction has arrived.
    std::unique_ptr<ChatFixture> introduced(const QString &lang = QStringLiteral("en"))
    {
        // The pointer is null when the introduction does not arrive in time, so a caller must
        // check it before use.
        auto chat = std::make_unique<ChatFixture>(standIn->baseUrl(), lang);
        if (!chat->waitForMessages(1))
            return nullptr;
        return chat;
    }

private slots:
    // A failed check here makes Qt Test skip all the tests, which could not work without the
    // server.
    void initTestCase()
    {
        standIn = std::make_unique<StandIn>();
        QVERIFY(standIn->isRunning());
    }
    // Runs before each test and each data row. Tests leave their faults set and count requests
    // from the introduction on, so both the faults and the log have to start afresh.
    void init() { standIn->reset(); }

    void theOpeningInstructionIsTheFirstRequest()
    {
        // Built directly rather than with introduced(), so the state can be looked at before the
        // event loop has run and anything has arrived.
        ChatFixture chat(standIn->baseUrl(), QStringLiteral("en"));
        QVERIFY(chat.state().massagesDorvi.isEmpty());
        QVERIFY(chat.waitForMessages(1));
        // The busy flag is cleared by a timer of its own, apart from the answer's end. changes()
        // leaves "isTyping=false" out unless its second argument is true, so the list below does
        // not depend on when the timer fires.
        QVERIFY(chat.waitFor([&] { return chat.recorder->typingCleared(); }));

        // One string is one publication, with the fields that changed together joined by "; ". The
        // answer therefore has to enter both lists in the same publication that ends the stream.
        QCOMPARE(chat.recorder->changes(), (QStringList{
            "isTyping=true",
            "massagesDorviApi=[" + S + "]",
            "cancelToken=new",
            "isTypingFromStream=true; lastMassageReceive=new",
            "isTypingFromStream=false; massagesDorviApi=[" + S + ", " + A0 + "]; massagesDorvi=[" + M0 + "]; lastMassageReceive=new",
        }));
        const ChatModelPtr answer = chat.state().massagesDorvi.first();
        QCOMPARE(answer->content, "Answer: " + openingEn);
        QCOMPARE(answer->sender, 1);
        QCOMPARE(answer->lang, std::optional<LangChat>(LangChat::en));
        QVERIFY(chat.state().massagesChatBoot.isEmpty() && chat.state().massagesChatBootApi.isEmpty());

        // The last argument picks the streamed requests; false picks the others, which here is the
        // one naming the language.
        const QList<QJsonObject> streamed = chatRequests(*standIn, completions, true);
        QCOMPARE(streamed.size(), 1);
        // Compared as bytes, so the order of the keys counts as well as their values.
        const QByteArray openingBody = "{\"model\":\"gpt-3.5-turbo\",\"stream\":true,\"messages\":[{\"role\":\"system\","
                                       "\"content\":\"" + openingEn.toUtf8() + "\"}]}";
        QCOMPARE(requestBody(streamed.first()), openingBody);
        const QJsonObject headers = streamed.first().value(QStringLiteral("headers")).toObject();
        QCOMPARE(headers.value(QStringLiteral("authorization")).toString(), QStringLiteral("Bearer sk-test-key"));
        QCOMPARE(headers.value(QStringLiteral("content-type")).toString(), QStringLiteral("application/json"));

        const QList<QJsonObject> naming = chatRequests(*standIn, completions, false);
        QCOMPARE(naming.size(), 1);
        const QByteArray namingBody =
            "{\"model\":\"gpt-3.5-turbo\",\"max_tokens\":3000,\"messages\":[{\"role\":\"user\",\"content\":\"what is the "
            "language code for the following text in one word and put the name between && : \\\"Answer: I am an\\\"\"}]}";
        QCOMPARE(requestBody(naming.first()), namingBody);

        // Every answer's words count twice towards the day's quota.
        const qint64 words = openingEn.count(QLatin1Char(' ')) + 2;
        // A text has one word more than it has spaces, and the "Answer:" in front adds another,
        // hence the 2 above. The count is polled because it may be stored after the message is
        // shown.
        QTRY_COMPARE(chat.env.wordsToday(), 2 * words);
    }

    // A question typed into the text field goes through the same publications as the opening,
    // except that the question itself now enters both lists at once.
    void aQuestionAfterTheIntroduction()
    {
        auto chat = introduced();
        QVERIFY(chat);
        const qint64 wordsBefore = chat->env.wordsToday();
        const int from = chat->recorder->count();
        // SendMassage without content takes its text from the controller, which is empty again
        // once the question is accepted.
        chat->state().textController->setText(QStringLiteral("hi"));
        chat->bloc->add(SendMassage{});
        // The introduction, the question and its answer make three.
        QVERIFY(chat->waitForMessages(3));
        QCOMPARE(chat->state().textController->text(), QString());
        // Counted from `from`, so the introduction's own publications are left out.
        QCOMPARE(chat->recorder->changes(from), (QStringList{
            "isTyping=true",
            "massagesDorviApi=[" + S + ", " + A0 + ", user:hi]; massagesDorvi=[" + M0 + ", 0:hi]",
            "cancelToken=new",
            "isTypingFromStream=true; lastMassageReceive=new",
            "isTypingFromStream=false; massagesDorviApi=[" + S + ", " + A0 + ", user:hi, assistant:Answer: hi]; "
            "massagesDorvi=[" + M0 + ", 0:hi, 1:Answer: hi(en)]; lastMassageReceive=new",
        }));
        // The history was not empty, so no fallback entry; the question is sent once.
        QCOMPARE(sentHistory(chatRequests(*standIn, completions, true).last()), "[" + S + ", " + A0 + ", user:hi]");
        // "Answer: hi" is two words, added twice.
        QTRY_COMPARE(chat->env.wordsToday(), wordsBefore + 4);
    }

    // With an empty history a question is sent behind a stand-by system entry instead of the
    // opening instruction, which never entered the list.
    void theFirstShownQuestionGetsTheFallbackSystemEntry()
    {
        // The quota refused the opening instruction, so the history is still empty.
        ChatFixture chat(standIn->baseUrl(), QStringLiteral("en"));
        // Set before the event loop has run, so the opening instruction already meets the exceeded
        // quota and is refused.
        chat.env.setWordsToday(40001);
        QVERIFY(chat.waitFor([&] { return !chat.recorder->changes().isEmpty(); }));
        QCOMPARE(chat.recorder->changes(), QStringList{"toast=You have reached the maximum allowable number of questions for the day"});
        chat.env.setWordsToday(0);
        chat.bloc->add(SendMassage{.content = QStringLiteral("hello")});
        QVERIFY(chat.waitForMessages(2));
        const QString fallback = QStringLiteral("system:Act as an AI robot, answ…");
        // Publication 0 is the refusal. The next one raises the busy flag and clears the toast
        // together. Only these two are compared, since the rest follows the usual course of an
        // answer.
        QCOMPARE(chat.recorder->changes(1).mid(0, 2), (QStringList{
            "isTyping=true; toast=",
            "massagesDorviApi=[" + fallback + ", user:hello]; massagesDorvi=[0:hello]",
        }));
        QCOMPARE(sentHistory(chatRequests(*standIn, completions, true).first()), "[" + fallback + ", user:hello]");
    }

    // The same blank text is judged differently by where it comes from: spaces typed into the
    // field are refused, spaces given as the event's content are sent as they stand. An empty text
    // is refused either way.
    void whatCountsAsAnEmptyQuestion_data()
    {
        QTest::addColumn<bool>("typed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("toast");
        QTest::newRow("spaces typed") << true << "   " << "Please enter a question";
        QTest::newRow("nothing typed") << true << "" << "Please enter a question";
        // An empty toast column stands for a question that is accepted.
        QTest::newRow("spaces given") << false << "   " << "";
        QTest::newRow("empty given") << false << "" << "Please enter a question";
    }
    void whatCountsAsAnEmptyQuestion()
    {
        QFETCH(bool, typed);
        QFETCH(QString, text);
        QFETCH(QString, toast);
        auto chat = introduced();
        QVERIFY(chat);
        const int from = chat->recorder->count();
        if (typed) {
            chat->state().textController->setText(text);
            chat->bloc->add(SendMassage{});
        } else {
            // Content that is given but empty is not the same as no content: it does not fall back
            // to the text field.
            chat->bloc->add(SendMassage{.content = text});
        }
        // settle() ends with a marker toast of its own, so the refusal has to be the first change
        // after `from`, not the last. The single message left is the introduction.
        if (!toast.isEmpty()) {
            QVERIFY(chat->settle());
            QCOMPARE(chat->recorder->changes(from).first(), "toast=" + toast);
            QCOMPARE(chat->state().massagesDorvi.size(), 1);
        } else {
            QVERIFY(chat->waitForMessages(3));
            // The spaces are shown exactly as given, untrimmed.
            QCOMPARE(chat->state().massagesDorvi.at(1)->content, text);
        }
    }

    // The limit is inclusive: with 40000 words counted a question still goes out, with 40001 it is
    // refused.
    void theDailyQuotaRefusesFrom40001_data()
    {
        QTest::addColumn<qint64>("wordsToday");
        QTest::addColumn<bool>("sent");
        QTest::newRow("40000") << qint64(40000) << true;
        QTest::newRow("40001") << qint64(40001) << false;
    }
    void theDailyQuotaRefusesFrom40001()
    {
        QFETCH(qint64, wordsToday);
        QFETCH(bool, sent);
        auto chat = introduced();
        QVERIFY(chat);
        // The introduction's words must be counted before the value is set. Added later, they
        // would lift 40000 over the limit and the first row would be refused.
        QTRY_VERIFY(chat->env.wordsToday() > 0);
        chat->env.setWordsToday(wordsToday);
        const int from = chat->recorder->count();
        chat->bloc->add(SendMassage{.content = QStringLiteral("hi")});
        if (sent) {
            QVERIFY(chat->waitForMessages(3));
        } else {
            QVERIFY(chat->settle());
            QCOMPARE(chat->recorder->changes(from).first(),
                     QStringLiteral("toast=You have reached the maximum allowable number of questions for the day"));
            QCOMPARE(chat->state().massagesDorvi.size(), 1);
            // The one streamed request is the introduction's; the refused question never reached
            // the server.
            QCOMPARE(chatRequests(*standIn, completions, true).size(), 1);
        }
    }

    void aSendWhileBusyIsDroppedAndAForcedOnePasses()
    {
        auto chat = introduced();
        QVERIFY(chat);
        // Two sends in a row: the second comes while the first is still being accepted.
        chat->bloc->add(SendMassage{.content = QStringLiteral("one")});
        chat->bloc->add(SendMassage{.content = QStringLiteral("two")});
        QVERIFY(chat->waitForMessages(3));
        QCOMPARE(chat->state().massagesDorvi.at(1)->content, QStringLiteral("one"));
        // The introduction and "one"; a second question let through would make three.
        QCOMPARE(chatRequests(*standIn, completions, true).size(), 2);

        // A slow answer keeps the chat busy with streaming, so the next send meets a different
        // busy phase from the one above.
        standIn->setFault(completions, QStringLiteral("slow-drip"));
        chat->bloc->add(SendMassage{.content = QStringLiteral("three")});
        // The first received text shows that the answer is really under way before the next
        // question is added.
        QVERIFY(chat->waitFor([&] { return !chat->state().lastMassageReceive->value().isEmpty(); }));
        const int from = chat->recorder->count();
        chat->bloc->add(SendMassage{.content = QStringLiteral("dropped")});
        QVERIFY(chat->settle());
        QCOMPARE(chat->recorder->changes(from).size(), 1); // the marker only
        // The introduction, "one" and "three".
        QCOMPARE(chatRequests(*standIn, completions, true).size(), 3);

        // A retry passes the busy check; it replaces the answer in flight.
        standIn->setFault(completions, QString());
        // The fault is lifted first, so the forced question is answered at once while the answer
        // to "three" is still dripping in.
        chat->bloc->add(SendMassage{.content = QStringLiteral("forced"), .isForced = true});
        // Three messages were there before "three", so five leaves room for one question beside
        // the forced answer: the interrupted answer does not stay as a message of its own.
        QVERIFY(chat->waitFor([&] { return chat->state().massagesDorvi.size() == 5 && chat->isIdle(); }));
        QCOMPARE(chat->state().massagesDorvi.last()->content, QStringLiteral("Answer: forced"));
        QCOMPARE(chatRequests(*standIn, completions, true).size(), 4);
    }

    // A cancelled answer is closed with what had arrived: the text stays in both lists and counts
    // towards the quota, but no language is set for it.
    void cancelKeepsThePartialAnswer()
    {
        auto chat = introduced();
        QVERIFY(chat);
        standIn->setFault(completions, QStringLiteral("slow-drip"));
        const qint64 wordsBefore = chat->env.wordsToday();
        chat->bloc->add(SendMassage{.content = QStringLiteral("tell me a long story")});
        // Cancelling before any text has come would take the empty-answer path instead, which cuts
        // the history.
        QVERIFY(chat->waitFor([&] { return !chat->state().lastMassageReceive->value().isEmpty(); }));
        const int from = chat->recorder->count();
        chat->bloc->add(CancelProcessApi{});
        QVERIFY(chat->waitFor([&] { return !chat->state().isTypingFromStream; }));
        const QStringList changes = chat->recorder->changes(from);
        // The toast comes with the first publication after the cancel. It may share it with other
        // fields, hence contains() rather than an equal string.
        QVERIFY2(changes.first().contains(QLatin1String("toast=Process Canceled")), qPrintable(changes.first()));
        const ChatModelPtr partial = chat->state().massagesDorvi.last();
        QCOMPARE(partial->sender, 1);
        QVERIFY(!partial->content.isEmpty());
        // How much has arrived depends on timing, so the test asks only for a non-empty beginning
        // of the full answer.
        QVERIFY(QStringLiteral("Answer: tell me a long story").startsWith(partial->content));
        QCOMPARE(partial->lang, std::nullopt);
        // The history holds the same cut text, so the model is later sent what the user saw.
        QCOMPARE(chat->state().massagesDorviApi.last().content, partial->content);
        // Spaces plus one gives the words, and they count twice: a partial "Answer: tell me" has
        // two spaces, so three words, and adds six.
        QTRY_COMPARE(chat->env.wordsToday(), wordsBefore + 2 * (partial->content.count(QLatin1Char(' ')) + 1));
        // The toast shows once: the next publication clears it.
        chat->bloc->add(ChangeIsTyping{});
        chat->bloc->add(SendMassage{.content = QStringLiteral("next")});
        QVERIFY(chat->waitFor([&] { return chat->state().isTyping; }));
        QCOMPARE(chat->state().errorMassageInToast, QString());
        // Introduction, question, partial answer, "next" and its answer.
        QVERIFY(chat->waitForMessages(5));
    }

    // An empty answer drops older entries and asks the same question once more. When the repeat is
    // empty too, the chat gives up instead of asking a third time.
    void anEmptyAnswerShortensTheHistoryAndAsksOnce_data()
    {
        QTest::addColumn<int>("answeredBefore");
        QTest::addColumn<QString>("keptAfterEmpty");
        // The three entries are the system text, the introduction and q. The cut keeps the first
        // and puts the question back behind it.
        QTest::newRow("3 entries") << 0 << "[" + S + ", user:q]";
        // Here "q1" and its answer came before q. The first two of the five entries are kept, and
        // the question follows them.
        QTest::newRow("5 entries") << 1 << "[" + S + ", " + A0 + ", user:q]";
    }
    void anEmptyAnswerShortensTheHistoryAndAsksOnce()
    {
        QFETCH(int, answeredBefore);
        QFETCH(QString, keptAfterEmpty);
        auto chat = introduced();
        QVERIFY(chat);
        if (answeredBefore) {
            chat->bloc->add(SendMassage{.content = QStringLiteral("q1")});
            QVERIFY(chat->waitForMessages(3));
        }
        // The busy flag of the previous answer would make the chat drop the question.
        QVERIFY(chat->waitFor([&] { return !chat->state().isTyping; }));
        // Empty answers that take longer than the 200 ms busy time, so the repeat is not refused.
        standIn->setFault(completions, QStringLiteral("empty,slow-drip:800"));
        const int requestsBefore = int(chatRequests(*standIn, completions, true).size());
        chat->bloc->add(SendMassage{.content = QStringLiteral("q")});
        // Two more requests are the question and its one repeat. The longer limit allows for two
        // answers of at least 800 ms each.
        QVERIFY(chat->waitFor([&] { return chatRequests(*standIn, completions, true).size() == requestsBefore + 2; }, 15000));
        // The second empty answer cuts the history again, down to the system entry alone.
        QVERIFY(chat->waitFor([&] { return chat->isIdle() && chat->state().massagesDorviApi.size() == 1; }, 15000));

        const QList<QJsonObject> sent = chatRequests(*standIn, completions, true);
        // The repeat carries the kept entries and the question, and asks nothing more.
        QCOMPARE(sentHistory(sent.last()), keptAfterEmpty);
        QVERIFY(chat->settle());
        QCOMPARE(chatRequests(*standIn, completions, true).size(), requestsBefore + 2);
        // The shown messages stay.
        QCOMPARE(chat->state().massagesDorvi.last()->content, QStringLiteral("q"));
        // The introduction and q make two; "q1" and its answer add two more in the second row.
        // Only the history sent to the model is cut.
        QCOMPARE(chat->state().massagesDorvi.size(), 2 + 2 * answeredBefore);
    }

    // Each row gives a way for the answer to fail, the message the user gets and the text that had
    // arrived by then.
    void failuresOfTheAnswer_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QString>("answer"); // the closed answer's text; "" when none is shown
        QTest::newRow("error body with status")
            << "error-body:400" << serverSaid("This model's maximum context length is 4097 tokens (stand-in error).") << "";
        QTest::newRow("server error") << "status:503" << serverSaid("stand-in fault") << "";
        // Some text comes before the bad line, so this row has an answer to keep; the others fail
        // with nothing received.
        QTest::newRow("malformed data line") << "malformed" << "Something went wrong ,please try again" << "Answer:";
        // Nothing at all was received, so the lost connection is told as a missing network. A
        // connection lost after the first text is worded differently, as the dropped partial
        // answer further down shows.
        QTest::newRow("reset connection") << "drop" << "No internet connection" << "";
    }
    void failuresOfTheAnswer()
    {
        QFETCH(QString, fault);
        QFETCH(QString, toast);
        QFETCH(QString, answer);
        auto chat = introduced();
        QVERIFY(chat);
        standIn->setFault(completions, fault);
        const int from = chat->recorder->count();
        chat->bloc->add(SendMassage{.content = QStringLiteral("q")});
        // The toast can share a publication with other fields, so it is searched for in the joined
        // text and not as a whole entry.
        QVERIFY(chat->waitFor([&] { return chat->recorder->changes(from).join(QLatin1Char('\n')).contains("toast=" + toast); }));
        QVERIFY(chat->waitFor([&] { return chat->isIdle(); }));
        // The failure stays under the question; an answer cut short keeps its text and says so.
        const ChatModelPtr failed = chat->state().massagesDorvi.last();
        // A failure also adds a message when no text came: its content is empty, and the failure
        // it carries holds the reason and the question.
        QCOMPARE(failed->content, answer);
        QVERIFY(failed->failure);
        // With text above it the reason is wrapped by interruptedBy(), otherwise it is the toast's
        // own wording.
        QCOMPARE(failed->failure->text, answer.isEmpty() ? toast : interruptedBy(toast));
        QCOMPARE(failed->failure->question, QStringLiteral("q"));
        QCOMPARE(failed->lang, std::nullopt);
        // No cut, no question asked again by itself (a dropped connection may be sent again by the network
        // layer, below the chat).
        QVERIFY(chat->settle());
        if (fault != QLatin1String("drop"))
            QCOMPARE(chatRequests(*standIn, completions, true).size(), 2);
        // The closing bracket is left out on purpose: in the malformed row the partial answer
        // follows the question in the history.
        QVERIFY(ChatRecorder::history(chat->state().massagesDorviApi).startsWith("[" + S + ", " + A0 + ", user:q"));
        // The history of the failed answer is kept for diagnosis, beside the app's data and nowhere else.
        QFile diagnostic(chat->env.fakes().directories->applicationSupport() + QStringLiteral("/test_prompt.txt"));
        QVERIFY(diagnostic.open(QIODevice::ReadOnly));
        const QByteArray lines = diagnostic.readAll();
        // One entry to a line in the form {role: …, content: …}, beginning with the opening
        // instruction.
        QVERIFY(lines.startsWith("{role: system, content: I am an artificial"));
        QVERIFY(lines.contains("\n{role: user, content: q}\n"));
        // The key travels in the request's header and must not end up in a file that holds the
        // conversation.
        QVERIFY(!lines.contains("sk-test-key"));
        // The file contains the user's words, so neither the group nor other accounts may read it.
        QVERIFY(!(diagnostic.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup)));
        QVERIFY(!QFile::exists(chat->env.fakes().directories->documents() + QStringLiteral("/test_prompt.txt")));
    }

    void aPartialAnswerSurvivesADroppedConnection()
    {
        auto chat = introduced();
        QVERIFY(chat);
        // Two faults combined: the drip spreads the text out over time, and the connection is
        // dropped part way through it.
        standIn->setFault(completions, QStringLiteral("drop-mid-stream,slow-drip:50"));
        const QString full = QStringLiteral("Answer: one two three four five six seven eight");
        chat->bloc->add(SendMassage{.content = QStringLiteral("one two three four five six seven eight")});
        QVERIFY(chat->waitFor([&] { return chat->state().massagesDorvi.size() == 3 && chat->isIdle(); }));
        const ChatModelPtr partial = chat->state().massagesDorvi.last();
        QCOMPARE(partial->sender, 1);
        QVERIFY(!partial->content.isEmpty());
        QVERIFY(full.startsWith(partial->content));
        // Shorter than the full answer, which proves that the drop came in the middle and not
        // after the last word.
        QVERIFY(partial->content.size() < full.size());
        QCOMPARE(partial->lang, std::nullopt);
        // Something answered, so the connection's end is no "No internet connection".
        QCOMPARE(partial->failure->text, interruptedBy(QStringLiteral("Something went wrong ,please try again")));
    }

    // Mended: an answer whose body ends without a finish reason, or whose language cannot be named,
    // still closes.
    void answersThatEndOddlyStillClose_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("hasLang");
        QTest::newRow("done without finish reason") << "done-without-finish" << true;
        // The answer itself is complete; only the second request, which names its language, fails.
        // The message then closes without a language.
        QTest::newRow("language naming fails") << "lang-error" << false;
        QTest::newRow("language naming never answers") << "lang-hang" << false;
        QTest::newRow("split UTF-8 and CR LF") << "split-utf8" << true;
    }
    void answersThatEndOddlyStillClose()
    {
        QFETCH(QString, fault);
        QFETCH(bool, hasLang);
        RequestLimits tight;
        // The naming request that never answers is given up after 600 ms, which lets the answer
        // close within the time waitForMessages() allows.
        tight.replyWithinMs = 600;
        // The limits hold for as long as this object lives, so the normal ones are back for the
        // next test even when a check fails and returns early.
        const ScopedRequestLimits limits(tight);
        auto chat = introduced();
        QVERIFY(chat);
        standIn->setFault(completions, fault);
        const int from = chat->recorder->count();
        // Arabic letters take two bytes each in UTF-8, so a split inside a character is possible.
        // The comparison below fails if the halves are decoded separately.
        chat->bloc->add(SendMassage{.content = QStringLiteral("مرحبا بالعالم, hello")});
        QVERIFY(chat->waitForMessages(3));
        const ChatModelPtr answer = chat->state().massagesDorvi.last();
        QCOMPARE(answer->content, QStringLiteral("Answer: مرحبا بالعالم, hello"));
        QCOMPARE(answer->lang.has_value(), hasLang);
        // Failing to name the language is no failure of the answer, so the user is told nothing.
        QVERIFY(!chat->recorder->changes(from).join(QLatin1Char('\n')).contains(QLatin1String("toast=")));
        QVERIFY(chat->isIdle());
        // Replies released with deleteLater() go only when this event is delivered. Delivering it
        // now means that a reply still found below is really left over.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(chat->env.scope().network().findChildren<QNetworkReply *>().isEmpty());
    }

    // A refused key or too many requests is told as such, and a shorter history is not tried.
    void statusesThatSayWhatHappened_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("toast");
        QTest::newRow("key refused") << "error-body:401" << "The service refused the key";
        QTest::newRow("forbidden") << "status:403" << "The service refused the key";
        QTest::newRow("too many requests") << "status:429" << "Too many requests, please try again later";
    }
    void statusesThatSayWhatHappened()
    {
        QFETCH(QString, fault);
        QFETCH(QString, toast);
        auto chat = introduced();
        QVERIFY(chat);
        standIn->setFault(completions, fault);
        const int from = chat->recorder->count();
        chat->bloc->add(SendMassage{.content = QStringLiteral("are you there")});
        // contains() on the list matches a whole entry, so the toast has to be published by
        // itself, with no other field.
        QVERIFY(chat->waitFor([&] { return chat->recorder->changes(from).contains("toast=" + toast); }));
        QVERIFY(chat->waitFor([&] { return chat->isIdle(); }));
        QVERIFY(chat->settle());
        // The introduction and the question: unlike an empty answer, a refusal does not lead to a
        // repeat.
        QCOMPARE(chatRequests(*standIn, completions, true).size(), 2);
    }

    // What is sent (the whole conversation) reaches the log only when its category is turned on.
    void theConversationIsLoggedOnlyWhenAskedFor()
    {
        // Static because the message handler is a plain function pointer, and its lambda can
        // capture nothing. It outlives a run, hence the clear().
        static QStringList messages;
        messages.clear();
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
            messages << text;
        });
        const QString secretWords = QStringLiteral("my private question");
        auto chat = introduced();
        QVERIFY(chat);
        chat->bloc->add(SendMassage{.content = secretWords});
        QVERIFY(chat->waitForMessages(3));
        // Kept in a variable and checked at the end: a failing QVERIFY returns at once and would
        // leave the handler and the filter rules in place for later tests.
        const bool quietByDefault = !messages.join(QLatin1Char('\n')).contains(secretWords);

        QLoggingCategory::setFilterRules(QStringLiteral("tolvik.requests.debug=true"));
        chat->bloc->add(SendMassage{.content = secretWords});
        // The wait stands first because the request is logged while the chat runs; the messages
        // are searched only after the answer has come.
        const bool loggedWhenAsked = chat->waitForMessages(5) && messages.join(QLatin1Char('\n')).contains(secretWords);
        QLoggingCategory::setFilterRules(QString());
        qInstallMessageHandler(previous);
        QVERIFY(quietByDefault);
        QVERIFY(loggedWhenAsked);
    }

    // The two busy flags part here: isTyping falls after its short time, while isTypingFromStream
    // stays up until the stream ends or is cancelled.
    void aSilentServerKeepsTheChatBusyUntilCancelled_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("answer");
        QTest::newRow("never answers") << "hang" << "";
        QTest::newRow("never finishes") << "never-finish" << "Answer:";
    }
    void aSilentServerKeepsTheChatBusyUntilCancelled()
    {
        QFETCH(QString, fault);
        QFETCH(QString, answer);
        auto chat = introduced();
        QVERIFY(chat);
        standIn->setFault(completions, fault);
        const int from = chat->recorder->count();
        chat->bloc->add(SendMassage{.content = QStringLiteral("are you there")});
        QVERIFY(chat->waitFor([&] {
            // With text expected, it must have arrived before the cancel, or the second row would
            // test the same case as the first.
            const QString received = chat->state().lastMassageReceive->value();
            return chat->recorder->typingCleared(from) && (answer.isEmpty() || received.startsWith(answer));
        }));
        QVERIFY(chat->settle());
        QVERIFY(chat->state().isTypingFromStream);
        // A copy of the history with the question as its last entry, to measure what the cancel
        // adds.
        const QList<HistoryEntry> before = chat->state().massagesDorviApi;
        chat->bloc->add(CancelProcessApi{});
        QVERIFY(chat->waitFor([&] { return chat->isIdle(); }));
        QCOMPARE(chat->recorder->states().last().errorMassageInToast.isEmpty(), false);
        if (answer.isEmpty()) {
            // Nothing came: the empty-answer rule cuts the history; the cancel asks nothing again.
            QCOMPARE(ChatRecorder::history(chat->state().massagesDorviApi), "[" + S + "]");
            // The introduction and the question; no empty answer is shown after a cancel.
            QCOMPARE(chat->state().massagesDorvi.size(), 2);
        } else {
            QVERIFY(chat->state().massagesDorvi.last()->content.startsWith(answer));
            // The partial answer is appended and nothing is cut.
            QCOMPARE(chat->state().massagesDorviApi.size(), before.size() + 1);
        }
        QVERIFY(chat->settle());
        // The introduction and the question; neither row asks again after the cancel.
        QCOMPARE(chatRequests(*standIn, completions, true).size(), 2);
    }

    // Offline, a service elsewhere is not asked.
    void withoutNetworkNothingIsSent()
    {
        AppSettings settings = ChatFixture::settingsFor(standIn->baseUrl());
        // The ".invalid" ending is reserved and never resolves, so the host cannot be this machine
        // and the offline check applies.
        settings.openAiBaseUrl = QStringLiteral("http://api.example.invalid");
        ChatFixture chat(settings, QStringLiteral("en"));
        // The event loop has not run yet, so the opening instruction is refused as well as the
        // question.
        chat.env.fakes().connectivity->online = false;
        const int from = chat.recorder->count();
        chat.bloc->add(SendMassage{.content = QStringLiteral("q")});
        QVERIFY(chat.waitFor([&] { return chat.recorder->changes(from).contains(QStringLiteral("toast=No internet connection")); }));
        QVERIFY(chat.waitFor([&] { return chat.isIdle(); }));
        // Without the third argument both kinds of request are searched, so not even a naming
        // request went out.
        QVERIFY(chatRequests(*standIn, completions).isEmpty());
        // The refusal is a failure like any other: it stays under the question, nothing is cut.
        QCOMPARE(chat.state().massagesDorvi.last()->failure->text, QStringLiteral("No internet connection"));
    }

    // A server on this machine answers whatever the desktop says of the network.
    void offlineAServerOnThisMachineIsAsked_data()
    {
        QTest::addColumn<QString>("host");
        QTest::newRow("127.0.0.1") << "127.0.0.1";
        QTest::newRow("localhost") << "localhost";
    }
    void offlineAServerOnThisMachineIsAsked()
    {
        QFETCH(QString, host);
        QUrl url(standIn->baseUrl());
        url.setHost(host);
        ChatFixture chat(url.toString(), QStringLiteral("en"));
        // Set before the loop runs, so the introduction too has to get through while the desktop
        // says offline.
        chat.env.fakes().connectivity->online = false;
        QVERIFY(chat.waitForMessages(1));
        chat.bloc->add(SendMassage{.content = QStringLiteral("q")});
        QVERIFY(chat.waitForMessages(3));
        QCOMPARE(chat.state().massagesDorvi.last()->content, QStringLiteral("Answer: q"));
    }

    // An empty answer is asked again with the question, so what shows under the question answers it.
    void theRepeatOfAnEmptyAnswerAnswersTheQuestion()
    {
        auto chat = introduced();
        QVERIFY(chat);
        QVERIFY(chat->waitFor([&] { return !chat->state().isTyping; }));
        standIn->setFault(completions, QStringLiteral("empty,slow-drip:800"));
        const int requestsBefore = int(chatRequests(*standIn, completions, true).size());
        chat->bloc->add(SendMassage{.content = QStringLiteral("q")});
        // The fault may be lifted only once the first request is in, so that this one is answered
        // empty. The 800 ms it takes leave time to lift the fault before the repeat is sent.
        QVERIFY(chat->waitFor([&] { return chatRequests(*standIn, completions, true).size() == requestsBefore + 1; }));
        standIn->setFault(completions, QString());
        QVERIFY(chat->waitForMessages(3, 15000));
        QCOMPARE(chat->state().massagesDorvi.at(1)->content, QStringLiteral("q"));
        QCOMPARE(chat->state().massagesDorvi.last()->content, QStringLiteral("Answer: q"));
        // The introduction was cut from the history, but the question was sent again behind the
        // system entry.
        QCOMPARE(sentHistory(chatRequests(*standIn, completions, true).last()), "[" + S + ", user:q]");
    }

    // A request that cannot even be made is reported at once: nothing is cut, nothing asked again.
    void aRequestThatCannotBeMadeIsReportedWithoutARetry()
    {
        AppSettings settings = ChatFixture::settingsFor(standIn->baseUrl());
        // An ftp address cannot take the chat's request, so it fails without reaching a server.
        settings.openAiBaseUrl = QStringLiteral("ftp://127.0.0.1:1");
        ChatFixture chat(settings, QStringLiteral("en"));
        QVERIFY(chat.waitFor([&] { return chat.recorder->typingCleared() && chat.isIdle(); }));
        QVERIFY(chat.settle());
        // The second argument keeps "isTyping=false" in the list, because here the end of the busy
        // time belongs to the expected order.
        QStringList changes = chat.recorder->changes(0, true);
        // settle() published this marker last; it is taken off so that only the chat's own changes
        // are compared.
        QVERIFY(changes.takeLast().startsWith(QLatin1String("toast=marker")));
        QCOMPARE(changes.join(QLatin1Char('\n')), (QStringList{
            "isTyping=true",
            "massagesDorviApi=[" + S + "]",
            "cancelToken=new",
            "isTypingFromStream=true; lastMassageReceive=new",
            // reported once; the failure stays in the list and the history is kept whole
            "toast=Something went wrong ,please try again",
            "isTypingFromStream=false; massagesDorvi=[1:]; toast=; lastMassageReceive=new",
            "isTyping=false",
        }).join(QLatin1Char('\n')));
        QVERIFY(chatRequests(*standIn, completions).isEmpty());
    }

    void linksOpenOnlyWebAndMailAddresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://example.org/a?b=1" << true;
        QTest::newRow("http") << "http://example.org" << true;
        QTest::newRow("mail") << "mailto:someone@example.org" << true;
        QTest::newRow("local file") << "file:///etc/passwd" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        // The space in the host makes the address invalid, although its scheme is an allowed one.
        QTest::newRow("not an address") << "http://exa mple.org" << false;
        // Without a scheme it is a relative address, and none is guessed for it.
        QTest::newRow("relative") << "www.example.org" << false;
    }
    void linksOpenOnlyWebAndMailAddresses()
    {
        QFETCH(QString, url);
        QFETCH(bool, opened);
        auto chat = introduced();
        QVERIFY(chat);
        const int from = chat->recorder->count();
        chat->bloc->add(LaunchUrlText{url});
        QVERIFY(chat->settle());
        // A refused address is dropped silently: nothing is launched and no toast appears.
        QCOMPARE(chat->env.fakes().urlLauncher->launched.size(), opened ? 1 : 0);
        if (opened)
            QCOMPARE(chat->env.fakes().urlLauncher->launched.first(), QUrl(url));
        QCOMPARE(chat->recorder->changes(from).size(), 1); // the marker only
    }

    void anUnchangedStateIsNotPublished()
    {
        auto chat = introduced();
        QVERIFY(chat);
        // While the flag is still up, ChangeIsTyping could make a real change and the count below
        // would be off.
        QVERIFY(chat->waitFor([&] { return chat->recorder->typingCleared(); }));
        const int from = chat->recorder->count();
        chat->bloc->add(ChangeIsTyping{});
        chat->bloc->add(ChangeIsGetMassage{});
        chat->bloc->add(EndAddNewChatMassage{});
        chat->bloc->add(RestMassageError{});
        QVERIFY(chat->settle());
        // Four events whose result equals the current state leave nothing but the marker of
        // settle().
        QCOMPARE(chat->recorder->changes(from).size(), 1);
    }

    // Each row closes the chat at another point: during the stream, during the naming request
    // after it, and before anything has come.
    void closingStopsEverythingInFlight_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("while the answer streams") << "slow-drip";
        QTest::newRow("while the language is named") << "lang-hang";
        QTest::newRow("while nothing answers") << "hang";
    }
    void closingStopsEverythingInFlight()
    {
        QFETCH(QString, fault);
        auto chat = introduced();
        QVERIFY(chat);
        standIn->setFault(completions, fault);
        chat->bloc->add(SendMassage{.content = QStringLiteral("one two three")});
        // The introduction made two requests, one streamed and one naming, so the question's is
        // the third. In the naming row the test waits for a fourth, since closing has to hit that
        // one.
        QVERIFY(chat->waitFor([&] { return chatRequests(*standIn, completions).size() >= 3 + (fault == QLatin1String("lang-hang")); }));
        // Held separately, to check that close() cancels the very token the request in flight was
        // started with.
        const CancelTokenPtr token = chat->state().cancelToken;
        const int stopsBefore = chat->env.fakes().audioPlayer->stops;
        const int published = chat->recorder->count();
        chat->bloc->close();
        QVERIFY(token->isCancelled());
        // Closing stops the player once, also when nothing was being read.
        QCOMPARE(chat->env.fakes().audioPlayer->stops, stopsBefore + 1);
        // An event added after close() must be ignored: it may neither publish nor send.
        chat->bloc->add(SendMassage{.content = QStringLiteral("after")});
        QTest::qWait(400); // the 200 ms timer and a drip or two pass; nothing may be published
        QCOMPARE(chat->recorder->count(), published);
        // No request of the closed chat keeps its connection (they would hold the host's few connections).
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(chat->env.scope().network().findChildren<QNetworkReply *>().isEmpty());
        // Freed while its requests and timers are still pending: nothing may touch it afterwards.
        chat->recorder.reset();
        chat->bloc.reset();
        // Longer than the 200 ms timer, so a callback left behind would run during this wait,
        // while the test can still fail because of it.
        QTest::qWait(700);
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc include after it is required
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestChatPipeline)
#include "tst_chat_pipeline.moc"
