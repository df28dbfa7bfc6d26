/*
 * Checks the history panel from end to end: talks are stored, either by asking in the chat or by
 * writing to the store directly, and then found, changed and opened through the panel. The store
 * and the panel both work asynchronously, so the tests wait for settled() before relying on saved
 * data and poll the list until the expected rows or snippets appear. The first test is one long
 * sequence in which each step uses what the step before left behind, so its order matters.
 */
#include "chat_screen_fixture.h"
#include "data/history/history_store.h"
#include "feature/chat/view/components/app_bar_chat_gpt.h"
#include "feature/chat/view/components/chat_icons.h"
#include "feature/chat/view/history/history_ask_dialog.h"
#include "feature/chat/view/history/history_panel.h"

#include <QClipboard>
#include <QCoroTask>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Polls for up to 3 seconds, since the dialog opens through the event loop after the click. The
// result is null when no dialog exists, so callers check it. The search takes the first dialog
// below the window, so an earlier one has to be gone before the next is opened.
HistoryAskDialog *openAskDialog(QWidget *window)
{
    HistoryAskDialog *found = nullptr;
    QTest::qWaitFor([&] {
        found = window->findChild<HistoryAskDialog *>();
        return found && found->isVisible();
    }, 3000);
    return found;
}

} // namespace

// The history panel on the chat screen: conversations of the chat's assistant, search, open, rename,
// delete with a confirmation, export and copy; at the end edge, mirrored in Arabic.
class TestHistoryPanel : public QObject {
    Q_OBJECT

    bool waitRows(HistoryPanel *panel, int rows)
    {
        // The row count alone is not enough, as a hidden panel could hold the right rows. Both
        // conditions are polled because the list is filled after a query.
        return QTest::qWaitFor([&] { return panel->list()->count() == rows && panel->isVisible(); }, 5000);
    }

private slots:
    void panelListsSearchesOpensRenamesExportsAndDeletes_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::newRow("english") << QStringLiteral("en");
        QTest::newRow("arabic") << QStringLiteral("ar");
    }
    void panelListsSearchesOpensRenamesExportsAndDeletes()
    {
        QFETCH(QString, lang);
        ChatScreenFixture chat(lang, false, false);
        QVERIFY(chat.waitOpened());
        QVERIFY(chat.ask(QStringLiteral("Tell me about volcanoes")));
        // Both questions belong to the same chat, so the panel must show one row, titled after the
        // first question.
        QVERIFY(chat.ask(QStringLiteral("And glaciers")));
        HistoryStore &store = chat.harness->scope().historyStore();
        // Lets pending saves finish; a panel opened earlier could list the store without this
        // talk.
        QCoro::waitFor(store.settled());

        HistoryPanel *panel = chat.screen->historyPanel();
        QVERIFY(!panel->isVisible());
        chat.windows()->appBar()->historyButton()->click();
        QVERIFY(waitRows(panel, 1));
        QVERIFY(panel->searchField()->hasFocus());
        QVERIFY(panel->list()->item(0)->text().startsWith(QStringLiteral("Tell me about volcanoes")));
        const QRect box = panel->geometry();
        // The panel sits at the end edge: left in Arabic, right otherwise. QRect::right() is the
        // last pixel inside, hence width - 1.
        if (lang == QLatin1String("ar"))
            QCOMPARE(box.left(), 0);
        else
            QCOMPARE(box.right(), chat.screen->width() - 1);
        QVERIFY(chat.screenshot(QStringLiteral("history_panel_") + lang));

        // The list type is spelled out because the controls have different pointer types, from
        // which the loop could not deduce a common one.
        for (QWidget *control : std::initializer_list<QWidget *>{panel->searchField(), panel->list(), panel->openButton(),
                                  panel->renameButton(), panel->deleteButton(), panel->deleteAllButton(),
                                  panel->exportButton(), panel->copyButton(), panel->closeButton()})
            QVERIFY2(!control->accessibleName().isEmpty(), qPrintable(control->objectName()));

        // A search with no match, then one that matches an answer.
        QTest::keyClicks(panel->searchField(), QStringLiteral("nothinglikethis"));
        QVERIFY(QTest::qWaitFor([&] { return panel->emptyLabel()->isVisible(); }, 5000));
        panel->searchField()->clear();
        QTest::keyClicks(panel->searchField(), QStringLiteral("glacier"));
        QVERIFY(waitRows(panel, 1));
        // The character is «, which opens the marked match in a snippet. It is awaited separately
        // because a row can appear before its snippet does.
        QVERIFY(QTest::qWaitFor([&] { return panel->list()->item(0)->text().contains(QChar(0x00AB)); }, 5000));
        QVERIFY(chat.screenshot(QStringLiteral("history_search_") + lang));
        // Return in the search field hands the focus to the list with a row selected; an id of 0
        // stands for no selection.
        QTest::keyClick(panel->searchField(), Qt::Key_Return);
        QVERIFY(panel->list()->hasFocus());
        QVERIFY(panel->selectedId() != 0);

        // Export and copy.
        QTemporaryDir out;
        const QString file = out.filePath(QStringLiteral("talk.md"));
        // Called directly with a path in the temporary directory, which is removed together with
        // `out`.
        QVERIFY(QCoro::waitFor(panel->exportTo(panel->selectedId(), file)));
        QFile saved(file);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QString markdown = QString::fromUtf8(saved.readAll());
        QVERIFY(markdown.contains(QStringLiteral("Tell me about volcanoes\n\n## ")));
        // The pattern with a line break misses a heading on the very first line, so that one is
        // added separately. Five headings match the five stored entries checked further down: one
        // opening entry, two questions and two answers.
        QCOMPARE(markdown.count(QStringLiteral("\n## ")) + int(markdown.startsWith(QStringLiteral("## "))), 5);
        panel->copyButton()->click();
        QVERIFY(QTest::qWaitFor([] { return QGuiApplication::clipboard()->text().contains(QStringLiteral("And glaciers")); }, 3000));

        // Rename through the dialog; Escape on a confirmation keeps everything.
        panel->renameButton()->click();
        HistoryAskDialog *rename = openAskDialog(chat.window());
        QVERIFY(rename && rename->field());
        rename->field()->setText(QStringLiteral("Cold and hot"));
        rename->actionButton()->click();
        // Drops the "glacier" filter, so the row is read again from the full list, now under its
        // new title.
        panel->searchField()->clear();
        QVERIFY(QTest::qWaitFor([&] { return panel->list()->count() == 1
                                          && panel->list()->item(0)->text().startsWith(QStringLiteral("Cold and hot")); }, 5000));
        // Clearing the search refills the list, so the row is selected again before delete acts on
        // it.
        panel->list()->setCurrentRow(0);
        panel->deleteButton()->click();
        HistoryAskDialog *keep = openAskDialog(chat.window());
        QVERIFY(keep);
        QTest::keyClick(keep, Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return !chat.window()->findChild<HistoryAskDialog *>(); }, 3000));
        // Without this wait, a deletion still on its way would go unnoticed and the count of 1
        // would prove nothing.
        QCoro::waitFor(store.settled());
        QCOMPARE(QCoro::waitFor(store.list(HistoryAssistant::smart)).size(), 1);

        // Opening continues it on a new chat page with the stored lists.
        QTest::keyClick(panel->list(), Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] {
            auto *page = qobject_cast<ChatGPT *>(chat.harness->app->navigator().currentWidget());
            // Comparing with the old screen makes sure that a new page was opened and the current
            // one was not just refilled.
            return page && page != chat.screen && page->chatBloc().state().massagesDorvi.size() == 5;
        }, 5000));
        auto *continued = qobject_cast<ChatGPT *>(chat.harness->app->navigator().currentWidget());
        // The fixture is pointed at the new page, and the panel is fetched again below because
        // each page has its own.
        chat.screen = continued;
        QCOMPARE(continued->chatBloc().state().massagesDorvi.at(1)->content, QStringLiteral("Tell me about volcanoes"));

        // Delete all, confirmed.
        continued->windows()->appBar()->historyButton()->click();
        HistoryPanel *again = continued->historyPanel();
        QVERIFY(waitRows(again, 1));
        again->deleteAllButton()->click();
        HistoryAskDialog *confirm = openAskDialog(chat.window());
        QVERIFY(confirm);
        confirm->actionButton()->click();
        QVERIFY(QTest::qWaitFor([&] { return again->emptyLabel()->isVisible(); }, 5000));
        QTest::keyClick(again, Qt::Key_Escape);
        QVERIFY(!again->isVisible());
    }

    // A long result list: the first screenful comes with its snippets, later rows get theirs when they
    // come into view, and a held line keeps every row's height until then.
    void laterRowsGetTheirSnippetsWhenScrolledTo()
    {
        ChatScreenFixture chat(QStringLiteral("en"), false, false);
        QVERIFY(chat.waitOpened());
        HistoryStore &store = chat.harness->scope().historyStore();
        const int conversations = 60;
        for (int i = 0; i < conversations; ++i) {
            HistoryChange change;
            change.uid = QStringLiteral("glaciers-%1").arg(i);
            change.language = QStringLiteral("en");
            change.title = QStringLiteral("Talk %1").arg(i);
            // The time rises with i, so with the newest first "Talk 59" heads the list and "Talk
            // 0" is the last row.
            change.at = 1700000000000 + i;
            // The searched word occurs only in the answer, not in the title or the question, so a
            // row can match only through the text of its messages.
            change.shownAdded = {{0, QStringLiteral("Talk %1").arg(i)}, {1, QStringLiteral("Glaciers move, part %1").arg(i)}};
            store.save(change);
        }
        QCoro::waitFor(store.settled());
        HistoryPanel *panel = chat.screen->historyPanel();
        chat.windows()->appBar()->historyButton()->click();
        QTest::keyClicks(panel->searchField(), QStringLiteral("glacier"));
        QVERIFY(QTest::qWaitFor([&] {
            return panel->list()->count() == conversations && panel->list()->item(0)->text().contains(QChar(0x00AB));
        }, 5000));
        QListWidgetItem *last = panel->list()->item(conversations - 1);
        // The row has three lines: title, a middle line copied from the row itself because its
        // value is not under test, and "…" holding the place of the snippet.
        QCOMPARE(last->text(), QStringLiteral("Talk 0\n") + last->text().section(QLatin1Char('\n'), 1, 1) +
                                   QStringLiteral("\n…"));
        panel->list()->scrollToBottom();
        // The item pointer taken before scrolling is still used, so the snippet must be filled
        // into the existing row and not into a new one.
        QVERIFY(QTest::qWaitFor([&] { return last->text().contains(QChar(0x00AB)); }, 5000));
        QVERIFY2(last->text().endsWith(QStringLiteral("«Glaciers» move, part 0")), qPrintable(last->text()));
    }
};

// This file has its own main() too, so it is built as a separate test program.
QTEST_MAIN(TestHistoryPanel)
#include "tst_history_panel.moc"
