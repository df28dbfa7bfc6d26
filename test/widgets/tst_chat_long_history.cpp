#include "chat_screen_fixture.h"
#include "feature/chat/view/components/massage_document.h"
#include "feature/chat/view/components/massage_list.h"
#include "feature/chat/view/components/massages_view.h"
#include "feature/chat/view/components/single_massage_view.h"
#include "support/long_conversation.h"

#include <QScrollBar>
#include <QtTest>

namespace {

// The height an entry has once its text is laid out at the list's current width.
int laidOutHeight(MassageList *list, const ChatModel &model, bool isPrivate)
{
    MassageDocument doc(list->font(), model.content,
                        model.sender == 1 ? MassageDocument::Format::markdown : MassageDocument::Format::plain);
    if (model.textDirection)
        doc.setDirection(*model.textDirection);
    const int rowWidth = list->viewport()->width() - 2 * MassageList::padding;
    doc.setTextWidth(ChatMassageItem::textWidth(rowWidth, model.sender, isPrivate));
    return ChatMassageItem::rowHeight(doc.height(), model.sender, isPrivate);
}

QList<int> rowsInView(MassageList *list)
{
    const int top = list->verticalScrollBar()->value();
    const int bottom = top + list->viewport()->height();
    QList<int> rows;
    for (int i = 0; i < list->historyCount(); ++i)
        if (list->entryTop(i) < bottom && list->entryTop(i) + list->entryHeight(i) > top)
            rows.append(i);
    return rows;
}

} // namespace

// A long stored conversation reopened: only the rows near the view are laid out, the rest carry an
// estimate until they come near, and what the reader looks at never jumps while estimates are corrected.
class TestChatLongHistory : public QObject {
    Q_OBJECT

    ChatScreenFixture *m_fixture = nullptr;

    // Reopens a stored conversation as the history panel does and waits until its end is shown.
    MassageList *reopen(ChatScreenFixture &f, int messages, bool isPrivate)
    {
        const StoredConversation stored =
            longConversation(messages, isPrivate ? HistoryAssistant::private_ : HistoryAssistant::smart);
        f.harness->app->navigator().pushReplacementNamed(
            QStringLiteral("/ChatGPT"),
            {{QStringLiteral("isPrivate"), isPrivate}, {QStringLiteral("resume"), QVariant::fromValue(stored)}});
        f.screen = qobject_cast<ChatGPT *>(f.harness->app->navigator().currentWidget());
        if (!f.screen)
            return nullptr;
        MassageList *list = f.windows()->massageView()->list();
        QScrollBar *bar = list->verticalScrollBar();
        const bool shown = QTest::qWaitFor([&] {
            return list->historyCount() == messages && bar->maximum() > 0 && bar->value() == bar->maximum()
                   && list->itemAt(messages - 1);
        }, 10000);
        return shown ? list : nullptr;
    }

    // Every row in view has its laid-out height, and sits where its widget is.
    static bool rowsInViewExact(ChatScreenFixture &f, MassageList *list)
    {
        const QList<ChatModelPtr> &models = f.state().shownMassages();
        const QList<int> rows = rowsInView(list);
        if (rows.isEmpty())
            return false;
        for (int i : rows) {
            ChatMassageItem *item = list->itemAt(i);
            if (list->isEstimated(i) || !item
                || list->entryHeight(i) != laidOutHeight(list, *models[i], f.state().isPrivate)
                || item->geometry().top() != list->entryTop(i) - list->verticalScrollBar()->value()
                || item->height() != list->entryHeight(i)) {
                qWarning("row %d: estimated %d height %d", i, int(list->isEstimated(i)), list->entryHeight(i));
                return false;
            }
        }
        return true;
    }

private slots:
    void opensAtItsEndWithRowsInViewLaidOut_data()
    {
        QTest::addColumn<bool>("isPrivate");
        QTest::newRow("smart") << false;
        QTest::newRow("private") << true;
    }
    void opensAtItsEndWithRowsInViewLaidOut()
    {
        QFETCH(bool, isPrivate);
        ChatScreenFixture f(QStringLiteral("en"), false, true, QStringLiteral("Writing"));
        QVERIFY(f.waitOpened());
        MassageList *list = reopen(f, 2000, isPrivate);
        QVERIFY(list);
        QScrollBar *bar = list->verticalScrollBar();
        QCOMPARE(list->entryTop(1999) + list->entryHeight(1999) + MassageList::padding,
                 bar->value() + list->viewport()->height());
        QVERIFY(rowsInViewExact(f, list));
        QVERIFY(list->isEstimated(0) && list->isEstimated(1000) && list->isEstimated(1900));
        QVERIFY(f.screenshot(QStringLiteral("chat_long_history_") + (isPrivate ? "private" : "smart")));
        // A message added while the end is shown is in view: laid out before the next frame.
        QList<ChatModelPtr> more = f.state().shownMassages();
        more.append(makeChatModel(QStringLiteral("One more question, asked after reopening"), 0));
        f.screen->render(f.stateWith([&](ChatState &s) { (isPrivate ? s.massagesChatBoot : s.massagesDorvi) = more; }));
        QVERIFY(!list->isEstimated(2000));
    }

    // Scrolled up a step at a time, the rows in view move by exactly the step, however much the heights
    // above them are corrected meanwhile, and the top is the first message's top.
    void scrollingUpIsSmoothAndEndsAtTheTop()
    {
        ChatScreenFixture f(QStringLiteral("en"), false, true, QStringLiteral("Writing"));
        QVERIFY(f.waitOpened());
        MassageList *list = reopen(f, 160, false);
        QVERIFY(list);
        QScrollBar *bar = list->verticalScrollBar();
        const int heightAtEnd = list->contentHeight();
        while (bar->value() > 0) {
            const int before = bar->value();
            const int row = rowsInView(list).first();
            const int shownAt = list->entryTop(row) - before;
            bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
            const int moved = std::min(before, bar->singleStep());
            QCOMPARE(list->entryTop(row) - bar->value(), shownAt + moved);
            QCOMPARE(list->itemAt(row)->geometry().top(), shownAt + moved);
        }
        QVERIFY(list->contentHeight() != heightAtEnd);
        QVERIFY(f.screenshot(QStringLiteral("chat_long_history_top")));
        QCOMPARE(list->itemAt(0)->geometry().top(), MassageList::padding);
        QVERIFY(rowsInViewExact(f, list));
        QCOMPARE(bar->maximum(), list->contentHeight() - list->viewport()->height());
    }

    // A jump into the middle lays out the rows around it; the row jumped to stays where it was put.
    void correctionsAboveTheViewKeepTheVisibleRow_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("into");
        QTest::newRow("a question's top") << 1001 << 0;
        QTest::newRow("inside an answer") << 1002 << 23;
        QTest::newRow("an Arabic answer") << 1020 << 5;
        QTest::newRow("near the start") << 3 << 10;
    }
    void correctionsAboveTheViewKeepTheVisibleRow()
    {
        QFETCH(int, row);
        QFETCH(int, into);
        ChatScreenFixture f(QStringLiteral("en"), false, true, QStringLiteral("Writing"));
        QVERIFY(f.waitOpened());
        MassageList *list = reopen(f, 2000, false);
        QVERIFY(list);
        QVERIFY(list->isEstimated(row - 1));
        const int estimatedTop = list->entryTop(row);
        list->verticalScrollBar()->setValue(estimatedTop + into);
        QCOMPARE(list->entryTop(row) - list->verticalScrollBar()->value(), -into);
        QCOMPARE(list->itemAt(row)->geometry().top(), -into);
        QVERIFY(!list->isEstimated(row - 1));
        QVERIFY(list->entryTop(row) != estimatedTop);
        QVERIFY(rowsInViewExact(f, list));
    }

    // A narrower window: heights far away become estimates for the new width, the rows in view are laid
    // out at it, and the reader stays on the same row (or at the end).
    void widthChangeKeepsTheReadersPlace_data()
    {
        QTest::addColumn<bool>("atEnd");
        QTest::newRow("at the end") << true;
        QTest::newRow("in the middle") << false;
    }
    void widthChangeKeepsTheReadersPlace()
    {
        QFETCH(bool, atEnd);
        ChatScreenFixture f(QStringLiteral("en"), false, true, QStringLiteral("Writing"));
        QVERIFY(f.waitOpened());
        MassageList *list = reopen(f, 2000, false);
        QVERIFY(list);
        QScrollBar *bar = list->verticalScrollBar();
        const int row = 1201;
        if (!atEnd)
            bar->setValue(list->entryTop(row) + 10);
        const int width = list->viewport()->width();
        f.window()->resize(900, f.window()->height());
        QTRY_VERIFY(list->viewport()->width() < width);
        list->flush();
        if (atEnd) {
            QCOMPARE(bar->value(), bar->maximum());
            QVERIFY(list->itemAt(1999));
        } else {
            QCOMPARE(list->entryTop(row) - bar->value(), -10);
            QVERIFY(list->itemAt(row));
        }
        QVERIFY(rowsInViewExact(f, list));
        QVERIFY(list->isEstimated(0) && list->isEstimated(600));
        for (int i = 1; i < 2000; ++i)
            QVERIFY(list->entryTop(i) == list->entryTop(i - 1) + list->entryHeight(i - 1));
    }
};

QTEST_MAIN(TestChatLongHistory)
#include "tst_chat_long_history.moc"
