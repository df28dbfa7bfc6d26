#include "chat_screen_fixture.h"
#include "data/history/history_store.h"
#include "feature/chat/view/components/failure_line.h"
#include "feature/chat/view/components/massage_text_view.h"

#include <QCoroTask>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {
const QString completions = QStringLiteral("/v1/chat/completions");
} // namespace

// A failed turn, as the person sees it: its error line under the question, with a Retry.
class TestChatFailures : public QObject {
    Q_OBJECT

private slots:
    void aServerErrorStaysUnderTheQuestionWithARetry_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("told");
        QTest::addColumn<QString>("retry");
        // U+2068 and U+2069 are the Unicode first-strong isolate and its closing mark. They keep
        // the server's English words from disturbing the order of an Arabic sentence, and the
        // exact comparison below needs them in the expected text.
        QTest::newRow("English") << "en"
            << QStringLiteral("The server answered with an error: ") + QChar(0x2068) + "Loading model" + QChar(0x2069) << "Retry";
        QTest::newRow("Arabic") << "ar" << QStringLiteral("ردّ الخادم بخطأ: ") + QChar(0x2068) + "Loading model" + QChar(0x2069)
                                << "إعادة المحاولة";
    }
    void aServerErrorStaysUnderTheQuestionWithARetry()
    {
        QFETCH(QString, lang);
        QFETCH(QString, told);
        QFETCH(QString, retry);
        ChatScreenFixture f(lang, false, false);
        QVERIFY(f.waitOpened());
        // Set only once the opening answer is in, so the fault falls on the question's request.
        f.standIn.setFault(completions, QStringLiteral("server-error:llamacpp-loading"));
        // True here means only that two more messages exist and the chat is idle; a failed answer
        // counts as one, so the failure is checked separately.
        QVERIFY(f.ask(QStringLiteral("What is a sonnet?")));
        QVERIFY(f.messages().last()->failure);

        ChatMassageItem *item = f.lastShownItem();
        QVERIFY(item);
        FailureLine *line = item->failureLine();
        QVERIFY(line->isVisible());
        QCOMPARE(line->text(), told);
        // Plain text keeps any markup in the server's words from being rendered.
        QCOMPARE(line->label()->textFormat(), Qt::PlainText);
        QVERIFY(!line->accessibleName().isEmpty());
        QCOMPARE(line->label()->accessibleDescription(), told);
        QCOMPARE(line->retryButton()->text(), retry);
        QVERIFY(line->retryButton()->isVisible());
        QVERIFY(line->retryButton()->focusPolicy() & Qt::TabFocus);
        // The line lies inside its row, under nothing else.
        QVERIFY(item->rect().contains(line->geometry()));
        QVERIFY(f.screenshot(QStringLiteral("chat_failure_retry_") + lang));

        // Retry from the keyboard asks the same question again; the answer takes the error line's place.
        f.standIn.setFault(completions, QString());
        // Counts the failed answer too: with an opening answer, a question and a failure it is 3,
        // so the question sits at index 1, which is before - 2.
        const qsizetype before = f.messages().size();
        f.tapEvents();
        QVERIFY(f.activate());
        line->retryButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(line->retryButton(), Qt::Key_Space);
        QCOMPARE(f.sentOf<RetryAnswer>().size(), 1);
        // The count and idleness already hold before Retry takes effect; the cleared failure is
        // what proves that a new answer arrived.
        QVERIFY(f.waitFor([&] { return f.isIdle() && f.messages().size() == before && !f.messages().last()->failure; }));
        QCOMPARE(f.messages().last()->content, QStringLiteral("Answer: What is a sonnet?"));
        QCOMPARE(f.messages().at(before - 2)->content, QStringLiteral("What is a sonnet?"));
    }

    void anInterruptedAnswerKeepsItsTextAndSaysSo()
    {
        ChatScreenFixture f(QStringLiteral("en"), false, false);
        QVERIFY(f.waitOpened());
        // Two modes joined by a comma; some text must arrive before the connection drops, or there
        // would be no partial answer to keep.
        f.standIn.setFault(completions, QStringLiteral("drop-mid-stream,slow-drip:30"));
        QVERIFY(f.ask(QStringLiteral("one two three four five six seven eight")));
        const ChatModelPtr last = f.messages().last();
        QVERIFY(last->failure);
        QVERIFY(!last->content.isEmpty());
        ChatMassageItem *item = f.lastShownItem();
        QVERIFY(item->textView()->isVisible());
        QVERIFY(item->failureLine()->isVisible());
        QCOMPARE(item->failureLine()->text(), QStringLiteral("The answer was interrupted. Something went wrong ,please try again"));
        // QRect::bottom() is the last pixel row inside the rectangle: a card at 0 with height 40
        // gives 39, so a line starting at 40 passes.
        QVERIFY(item->failureLine()->geometry().top() >= item->cardRect().bottom());
        QVERIFY(f.screenshot(QStringLiteral("chat_failure_interrupted_en")));
    }

    // Reopened from the history, a failed turn shows the same error line, and its Retry asks the
    // question again in the reopened chat.
    void aReopenedConversationShowsItsFailedTurn()
    {
        ChatScreenFixture f(QStringLiteral("en"), false, false);
        QVERIFY(f.waitOpened());
        f.standIn.setFault(completions, QStringLiteral("server-error:llamacpp-loading"));
        QVERIFY(f.ask(QStringLiteral("What is a sonnet?")));
        // Copied now, because the row belongs to the page that is replaced below.
        const QString told = f.lastShownItem()->failureLine()->text();
        QVERIFY(!told.isEmpty());
        const qsizetype count = f.messages().size();

        HistoryStore &store = f.harness->scope().historyStore();
        QCoro::waitFor(store.settled());
        const QList<ConversationSummary> rows = QCoro::waitFor(store.list(HistoryAssistant::smart));
        QVERIFY(!rows.isEmpty());
        const std::optional<StoredConversation> stored = QCoro::waitFor(store.load(rows.first().id));
        QVERIFY(stored);
        f.harness->app->navigator().pushReplacementNamed(
            QStringLiteral("/ChatGPT"),
            {{QStringLiteral("isPrivate"), false}, {QStringLiteral("resume"), QVariant::fromValue(*stored)}});
        // The fixture's state, messages and windows are all reached through this pointer, so it
        // must name the new page before they are used again.
        f.screen = qobject_cast<ChatGPT *>(f.harness->app->navigator().currentWidget());
        QVERIFY(f.screen);
        QCOMPARE(f.messages().size(), count);
        // The newest row may not have a widget yet, hence the null check on every poll.
        QVERIFY(f.waitFor([&] { return f.lastShownItem() && f.lastShownItem()->failureLine()->isVisible(); }));
        FailureLine *line = f.lastShownItem()->failureLine();
        QCOMPARE(line->text(), told);
        QVERIFY(line->retryButton()->isVisible());
        QVERIFY(f.screenshot(QStringLiteral("chat_failure_reopened_en")));

        f.standIn.setFault(completions, QString());
        QTest::mouseClick(line->retryButton(), Qt::LeftButton);
        QVERIFY(f.waitFor([&] { return f.isIdle() && f.messages().size() == count && !f.messages().last()->failure; }));
        QCOMPARE(f.messages().last()->content, QStringLiteral("Answer: What is a sonnet?"));
        QCOMPARE(f.messages().at(count - 2)->content, QStringLiteral("What is a sonnet?"));
    }
};

QTEST_MAIN(TestChatFailures)
#include "tst_chat_failures.moc"
