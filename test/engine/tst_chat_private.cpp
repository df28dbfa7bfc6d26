#include "config/app_controller/storg/app_storg.h"
#include "openai/request_limits.h"
#include "support/chat_fixture.h"
#include "support/told_texts.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>

namespace {
const QString chatPath = QStringLiteral("/api/v1/chat");
const QString completions = QStringLiteral("/v1/chat/completions");
} // namespace

class TestChatPrivate : public QObject {
    Q_OBJECT
    std::unique_ptr<StandIn> standIn;

    // Hands back a chat whose opening answer has already arrived, so later tests count from one
    // visible message. It returns null on a timeout, because QVERIFY leaves with a bare return and
    // cannot be used in a function with a result; callers must therefore check the pointer before
    // using it.
    std::unique_ptr<ChatFixture> introduced(const QString &lang)
    {
        auto chat = std::make_unique<ChatFixture>(standIn->baseUrl(), lang, true);
        if (!chat->waitForMessages(1))
            return nullptr;
        return chat;
    }

private slots:
    void initTestCase()
    {
        // Qt Test runs this once before the tests, and a failed check here stops the run, so no
        // test meets a server that did not start.
        standIn = std::make_unique<StandIn>();
        QVERIFY(standIn->isRunning());
    }
    // Qt Test calls this before each test and again before each data row. Without it a fault set
    // by one row would still hold during the next row's introduction, and older requests would
    // upset the counts.
    void init() { standIn->reset(); }

    void anArabicChatOpensWithOneRequest()
    {
        ChatFixture chat(standIn->baseUrl(), QStringLiteral("ar"), true);
        QVERIFY(chat.waitForMessages(1));
        const QString opening = QStringLiteral(", أجب باللغة العربية عرف نفسك مع نبذة عن الوثيقة باختصار");
        const QString answer = QStringLiteral("Document answer: ") + opening;
        const QString system = "system:" + ChatRecorder::shortText(opening);
        // The order matters as much as the values. The system prompt enters only the history meant
        // for the service, and the visible list gains nothing but the finished answer. The live
        // text is opened before the answer is stored and replaced by a fresh one in the same
        // change that stores it.
        QCOMPARE(chat.recorder->changes(), (QStringList{
            "isTyping=true",
            "massagesChatBootApi=[" + system + "]",
            "cancelToken=new",
            "isTypingFromStream=true; lastMassageReceive=new",
            "isTypingFromStream=false; massagesChatBootApi=[" + system + ", assistant:" + ChatRecorder::shortText(answer)
                + "]; massagesChatBoot=[1:" + ChatRecorder::shortText(answer) + "(en)]; lastMassageReceive=new",
        }));
        QVERIFY(chat.state().massagesDorvi.isEmpty() && chat.state().massagesDorviApi.isEmpty());
        QCOMPARE(chat.state().massagesChatBoot.first()->content, answer);

        const QList<QJsonObject> sent = chatRequests(*standIn, chatPath);
        QCOMPARE(sent.size(), 1);
        // The body is compared byte for byte, so key order counts. Here role stands before
        // content, whereas a QJsonObject sorts its keys and would write content first. The Arabic
        // text must also go out as plain UTF-8, not as escapes.
        QCOMPARE(requestBody(sent.first()), "{\"chatId\":\"tolvik-test-bot-001\",\"messages\":[{\"role\":\"system\",\"content\":\""
                                                + opening.toUtf8() + "\"}],\"stream\":true}");
        QCOMPARE(sent.first().value(QStringLiteral("headers")).toObject().value(QStringLiteral("authorization")).toString(),
                 QStringLiteral("Bearer 0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5d"));
        // The language of the answer is named by the chat model; no other chat request is made.
        QCOMPARE(chatRequests(*standIn, completions, true).size(), 0);
        QCOMPARE(chatRequests(*standIn, completions, false).size(), 1);
    }

    void aTurkishQuestionCarriesItsAnswerLanguage()
    {
        auto chat = introduced(QStringLiteral("tr"));
        QVERIFY(chat);
        // The event below carries no content, so the question is taken from the text field.
        chat->state().textController->setText(QStringLiteral("Merhaba"));
        chat->bloc->add(SendMassage{});
        QVERIFY(chat->waitForMessages(3));
        // The two lists are offset by one. The visible one holds introduction, question, answer,
        // so the question is at 1; the history starts with system and assistant, so the same
        // question is at 2. Only the history copy carries the language prefix, joined without a
        // space.
        QCOMPARE(chat->state().massagesChatBoot.at(1)->content, QStringLiteral("Merhaba"));
        QCOMPARE(chat->state().massagesChatBoot.at(2)->content, QStringLiteral("Document answer: ,türkçe cevapMerhaba"));
        const QString sent = sentHistory(chatRequests(*standIn, chatPath).last());
        QVERIFY2(sent.endsWith(QStringLiteral(", user:,türkçe cevapMerhaba]")), qPrintable(sent));
        QCOMPARE(chat->state().massagesChatBootApi.at(2).content, QStringLiteral(",türkçe cevapMerhaba"));
    }

    void theQuestionButtonAsksInTheInterfaceLanguage()
    {
        auto chat = introduced(QStringLiteral("tr"));
        QVERIFY(chat);
        chat->bloc->add(GenerateQuestionInPrivate{});
        // Two messages, not three: the generated prompt is sent to the service but never shown as
        // a question, so the answer directly follows the introduction.
        QVERIFY(chat->waitForMessages(2));
        QCOMPARE(chat->state().massagesChatBoot.last()->sender, 1);
        const QJsonArray messages = QJsonDocument::fromJson(requestBody(chatRequests(*standIn, chatPath).last()))
                                        .object().value(QStringLiteral("messages")).toArray();
        const QString content = messages.last().toObject().value(QStringLiteral("content")).toString();
        QVERIFY(content.startsWith(QStringLiteral(",türkçe cevapGenerate a question from the document only.")));
        QVERIFY(content.endsWith(QStringLiteral("Answer in Turkey language except the related text")));
    }

    // Qt Test pairs a slot ending in _data with the slot of the same name and runs that one once
    // for each row.
    void theBookButtonOpensOnlyAWebSource_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("opened");
        QTest::newRow("none stored") << "" << false;
        QTest::newRow("web page") << "https://example.org/document" << true;
        QTest::newRow("local file") << "file:///etc/passwd" << false;
    }
    void theBookButtonOpensOnlyAWebSource()
    {
        QFETCH(QString, source);
        QFETCH(bool, opened);
        auto chat = introduced(QStringLiteral("en"));
        QVERIFY(chat);
        // Storing is a coroutine; waiting for it here ensures the tap finds the new source, and
        // keeps the store ahead of the position noted next.
        QCoro::waitFor(chat->env.scope().appStorg().setUrlPrivate(source));
        const int from = chat->recorder->count();
        chat->bloc->add(TapBookPrivate{});
        QVERIFY(chat->settle());
        QCOMPARE(chat->env.fakes().urlLauncher->launched, opened ? QList<QUrl>{QUrl(source)} : QList<QUrl>{});
        // Exactly one change is expected in every row, whether or not the source was opened.
        QCOMPARE(chat->recorder->changes(from).size(), 1);
    }

    void charactersSplitBetweenBlocksArriveWhole()
    {
        auto chat = introduced(QStringLiteral("ar"));
        QVERIFY(chat);
        standIn->setFault(chatPath, QStringLiteral("split-utf8"));
        const int from = chat->recorder->count();
        // Arabic letters take two bytes in UTF-8 and the emoji four, so a block can end inside a
        // character. Decoding each block by itself would put replacement characters into the
        // answer compared below.
        chat->bloc->add(SendMassage{.content = QStringLiteral("ما هو الكتاب؟ 😀")});
        QVERIFY(chat->waitForMessages(3));
        QCOMPARE(chat->state().massagesChatBoot.last()->content,
                 QStringLiteral("Document answer: , أجب باللغة العربية ما هو الكتاب؟ 😀"));
        QVERIFY(chat->state().massagesChatBoot.last()->lang.has_value());
        QVERIFY(!chat->recorder->changes(from).join(QLatin1Char('\n')).contains(QLatin1String("toast=")));
    }

    void failuresOfTheDocumentBot_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("toast");
        // Tells whether some answer text arrives before the failure, which decides how the message
        // is worded and whether it has content.
        QTest::addColumn<bool>("partial");
        QTest::newRow("error body") << "error-body:500" << serverSaid("The chatbot could not answer (stand-in error).") << false;
        QTest::newRow("rejected key") << "status:401" << "The service refused the key" << false;
        QTest::newRow("too many requests") << "status:429" << "Too many requests, please try again later" << false;
        QTest::newRow("no answer at all") << "drop" << "No internet connection" << false;
        QTest::newRow("silent server") << "hang" << "No internet connection" << false;
        QTest::newRow("cut mid-answer") << "drop-mid-stream,slow-drip:50" << "Something went wrong ,please try again" << true;
        QTest::newRow("bytes that are not UTF-8") << "bad-utf8" << "Something went wrong ,please try again" << true;
    }
    void failuresOfTheDocumentBot()
    {
        QFETCH(QString, fault);
        QFETCH(QString, toast);
        QFETCH(bool, partial);
        RequestLimits tight;
        // Shortens the wait for a silent server to 800 ms, so the "hang" row ends quickly. The
        // limits object is declared before the chat and so is destroyed after it, which keeps the
        // limit in force for the chat's whole life.
        tight.streamSilenceMs = 800;
        const ScopedRequestLimits limits(tight);
        auto chat = introduced(QStringLiteral("en"));
        QVERIFY(chat);
        standIn->setFault(chatPath, fault);
        const int from = chat->recorder->count();
        chat->bloc->add(SendMassage{.content = QStringLiteral("one two three four five six")});
        QVERIFY(chat->waitFor([&] { return chat->recorder->changes(from).join(QLatin1Char('\n')).contains("toast=" + toast); }));
        QVERIFY(chat->waitFor([&] { return chat->isIdle(); }));
        QVERIFY(chat->settle());
        const QList<ChatModelPtr> &shown = chat->state().massagesChatBoot;
        if (partial) {
            QCOMPARE(shown.size(), 3);
            const QString full = QStringLiteral("Document answer: ,answer in english languageone two three four five six");
            QVERIFY(!shown.last()->content.isEmpty());
            // Where the stream breaks is not fixed, so any non-empty beginning of the full answer
            // is accepted.
            QVERIFY(full.startsWith(shown.last()->content));
            QCOMPARE(shown.last()->lang, std::nullopt);
            QCOMPARE(shown.last()->failure->text, interruptedBy(toast));
        } else {
            // The failure stays under the question, as an answer without text.
            QCOMPARE(shown.size(), 3);
            QCOMPARE(shown.last()->content, QString());
            QCOMPARE(shown.last()->failure->text, toast);
        }
        // The failure keeps the question as typed, without the language prefix that was sent to
        // the service.
        QCOMPARE(shown.last()->failure->question, QStringLiteral("one two three four five six"));
    }

    // An answer without end fails at its cap instead of growing the live answer (and its layout) for ever.
    void anEndlessAnswerStopsAtItsCap()
    {
        RequestLimits tight;
        tight.documentAnswerBytes = 64 << 10;
        const ScopedRequestLimits limits(tight);
        auto chat = introduced(QStringLiteral("en"));
        QVERIFY(chat);
        standIn->setFault(chatPath, QStringLiteral("oversized:8"));
        const int from = chat->recorder->count();
        chat->bloc->add(SendMassage{.content = QStringLiteral("one two three")});
        QVERIFY(chat->waitFor([&] { return chat->recorder->changes(from).join(QLatin1Char('\n')).contains(QLatin1String("toast=")); }));
        QVERIFY(chat->waitFor([&] { return chat->isIdle(); }));
        // The cap is 65536 bytes while size() counts UTF-16 units. Text never has more units than
        // UTF-8 bytes (an Arabic letter is one unit and two bytes), so the comparison holds for
        // any script.
        QVERIFY(chat->state().massagesChatBoot.last()->content.size() <= tight.documentAnswerBytes);
        // Objects released with deleteLater remain children of the network manager until this
        // event is delivered, so finished replies would otherwise still be found below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(chat->env.scope().network().findChildren<QNetworkReply *>().isEmpty());
    }

    void withoutNetworkNothingIsSent()
    {
        // Offline, only this machine is reachable: a document bot elsewhere is not asked.
        AppSettings settings = ChatFixture::settingsFor(standIn->baseUrl());
        settings.chatbaseBaseUrl = QStringLiteral("http://chat.example.invalid");
        const qsizetype before = chatRequests(*standIn, chatPath).size();
        auto chat = std::make_unique<ChatFixture>(settings, QStringLiteral("en"), true);
        chat->env.fakes().connectivity->online = false;
        const int from = chat->recorder->count();
        chat->bloc->add(SendMassage{.content = QStringLiteral("q")});
        // The toast must be a whole recorded change here, not just part of one as in the joined
        // searches above.
        QVERIFY(chat->waitFor([&] { return chat->recorder->changes(from).contains(QStringLiteral("toast=No internet connection")); }));
        QCOMPARE(chatRequests(*standIn, chatPath).size(), before);
    }

    void cancelClosesTheAnswerOnce()
    {
        auto chat = introduced(QStringLiteral("en"));
        QVERIFY(chat);
        standIn->setFault(chatPath, QStringLiteral("slow-drip"));
        chat->bloc->add(SendMassage{.content = QStringLiteral("a long answer please")});
        // Cancelling waits for the first live text; earlier, there might be no partial answer to
        // keep.
        QVERIFY(chat->waitFor([&] { return !chat->state().lastMassageReceive->value().isEmpty(); }));
        const int from = chat->recorder->count();
        chat->bloc->add(CancelProcessApi{});
        QVERIFY(chat->waitFor([&] { return chat->isIdle(); }));
        QVERIFY(chat->settle());
        const QStringList changes = chat->recorder->changes(from);
        // Counted only after the chat has settled, so a second toast arriving late would be
        // noticed too.
        QCOMPARE(changes.filter(QStringLiteral("toast=Process Canceled")).size(), 1);
        QCOMPARE(chat->state().massagesChatBoot.size(), 3);
        const QString partial = chat->state().massagesChatBoot.last()->content;
        QVERIFY(!partial.isEmpty());
        QVERIFY(QStringLiteral("Document answer: ,answer in english languagea long answer please").startsWith(partial));
        QCOMPARE(chat->state().massagesChatBoot.last()->lang, std::nullopt);
    }
};

// Runs the tests on a QCoreApplication, so no display is needed. The moc file is included after
// the class because a Q_OBJECT class defined in a .cpp file needs its generated code in the same
// unit.
QTEST_GUILESS_MAIN(TestChatPrivate)
#include "tst_chat_private.moc"
