// A reasoning model's answer as the person sees it: the thinking closed above the answer, opened from
// the keyboard, in Markdown and a muted colour; the answer's Copy takes the answer alone.
#include "chat_screen_fixture.h"
#include "feature/chat/view/components/chat_icons.h"
#include "feature/chat/view/components/reasoning_panel.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {
// Shared by the fault setting below; the fault applies to requests on this path.
const QString completions = QStringLiteral("/v1/chat/completions");
} // namespace

// One test, run once in each language, that follows a single answer from the closed thinking to
// the open one.
class TestChatReasoning : public QObject {
    Q_OBJECT

private slots:
    void theThinkingIsClosedAboveTheAnswerAndOpensFromTheKeyboard_data()
    {
        // The second column is the label for thinking still in progress. A finished answer must
        // not carry it in the accessible name of its toggle.
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("thinking");
        QTest::newRow("English") << "en" << "Thinking…";
        QTest::newRow("Arabic") << "ar" << "يفكّر…";
    }
    void theThinkingIsClosedAboveTheAnswerAndOpensFromTheKeyboard()
    {
        QFETCH(QString, lang);
        QFETCH(QString, thinking);
        ChatScreenFixture f(lang, false, false);
        QVERIFY(f.waitOpened());
        // Set before the question is asked, so that the reply brings its thinking along. The model
        // then keeps the two apart: content has the answer, reasoning has the thinking.
        f.standIn.setFault(completions, QStringLiteral("server:llamacpp-reasoning"));
        QVERIFY(f.ask(QStringLiteral("one two three four")));
        const ChatModelPtr answer = f.messages().last();
        QCOMPARE(answer->content, QStringLiteral("Answer: one two three four"));
        QVERIFY(answer->reasoning.contains(QLatin1String("counts to")));
        QVERIFY(answer->thoughtMs);

        ChatMassageItem *item = f.lastShownItem();
        QVERIFY(item);
        ReasoningPanel *panel = item->reasoningPanel();
        QVERIFY(panel->isVisible());
        QVERIFY(!panel->isOpen());
        QVERIFY(!panel->textLabel()->isVisible());
        QVERIFY(panel->toggle()->focusPolicy() & Qt::TabFocus);
        QVERIFY(!panel->toggle()->accessibleName().isEmpty());
        QVERIFY(!panel->toggle()->accessibleName().contains(thinking));
        QVERIFY(!panel->toggle()->accessibleDescription().isEmpty());
        // Above the answer's card, inside its row.
        QVERIFY(panel->geometry().bottom() <= item->cardRect().top());
        QVERIFY(item->rect().contains(panel->geometry()));
        QVERIFY(f.screenshot(QStringLiteral("chat_reasoning_closed_") + lang));

        // Opening the panel must make the row taller, so the closed height is saved as the
        // measure.
        const int closedHeight = item->height();
        // The window must be active for the keyboard focus to reach the toggle.
        QVERIFY(f.activate());
        panel->toggle()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(panel->toggle(), Qt::Key_Space);
        QVERIFY(answer->reasoningShown);
        // The row and its panel are looked up again after each change instead of trusting the
        // earlier pointers, as the list may give the message another widget.
        item = f.lastShownItem();
        panel = item->reasoningPanel();
        // The lookup sits inside the condition, so each try measures the row shown at that moment.
        QVERIFY(f.waitFor([&] { return f.lastShownItem()->height() > closedHeight; }));
        item = f.lastShownItem();
        panel = item->reasoningPanel();
        QVERIFY(panel->isOpen());
        QVERIFY(panel->textLabel()->isVisible());
        QCOMPARE(panel->textLabel()->textFormat(), Qt::MarkdownText);
        QVERIFY(!panel->textLabel()->accessibleName().isEmpty());
        QVERIFY(panel->geometry().bottom() <= item->cardRect().top());
        QVERIFY(f.screenshot(QStringLiteral("chat_reasoning_open_") + lang));

        // Copy takes the answer alone.
        QTest::mouseClick(item->copyButton(), Qt::LeftButton);
        // The thinking is open and visible here, yet none of it reaches the clipboard.
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Answer: one two three four"));
    }
};

QTEST_MAIN(TestChatReasoning)
#include "tst_chat_reasoning.moc"
