#include "chat_screen_fixture.h"
#include "components/toast_layer.h"
#include "feature/chat/view/components/chat_icons.h"
#include "feature/chat/view/components/massage_document.h"
#include "feature/chat/view/components/massage_list.h"
#include "feature/chat/view/components/massage_text_view.h"
#include "feature/chat/view/components/massages_view.h"
#include "feature/chat/view/components/send_massage.h"
#include "feature/chat/view/components/single_massage_view.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QScrollBar>
#include <QtTest>

namespace {

// Turns text and sender pairs into models, in the order given. Sender 0 is drawn as the user and 1
// as the assistant: {{"q", 0}, {"a", 1}} gives a question in row 0 and its answer in row 1. Tests
// keep the returned pointers and look at the same model objects after a click.
QList<ChatModelPtr> models(std::initializer_list<std::pair<QString, int>> messages)
{
    QList<ChatModelPtr> out;
    for (const auto &[text, sender] : messages)
        out.append(makeChatModel(text, sender));
    return out;
}

// A point of the text view that lies on a link, or none.
std::optional<QPoint> linkPoint(MassageTextView *view)
{
    // Walks a grid, 4 pixels down and 3 across, and stops at the first hit from the top left. The
    // same numbers serve as a document position here and as a widget position for the later click,
    // so the result only holds while the text is drawn at the view's own origin.
    for (int y = 2; y < view->height(); y += 4)
        for (int x = 2; x < view->width(); x += 3)
            if (!view->document()->anchorAt(QPointF(x, y)).isEmpty())
                return QPoint(x, y);
    // Callers must check the result with QVERIFY before they dereference it, since a text without
    // a detected link ends here.
    return std::nullopt;
}

} // namespace

// Qt Test runs the private slots one by one; a slot named like a test with _data added fills the
// table of rows that test is repeated for.
class TestChatMessages : public QObject {
    Q_OBJECT

    static MassageList *list(ChatScreenFixture &f) { return f.windows()->massageView()->list(); }

private slots:
    // The fixture's second argument selects private mode and the third library mode, so this is an
    // empty conversation in library mode. Having no entries and having no banner are checked
    // separately, because the banner depends on the title and not on the messages.
    void emptyConversationShowsNothing()
    {
        ChatScreenFixture f(QStringLiteral("en"), false, true, QStringLiteral("Writing"));
        QVERIFY(f.waitOpened());
        // Rows are read after flush(); the same order, render, flush, itemAt, is kept in the tests
        // below.
        list(f)->flush();
        QCOMPARE(list(f)->entryCount(), 0);
        // A null row alone does not prove the list is empty, since itemAt() also gives null for an
        // entry scrolled out of view. That is why the count is checked as well.
        QVERIFY(!list(f)->itemAt(0));
        QVERIFY(!f.windows()->massageView()->titleBanner()->isVisible());
    }

    // Follows one answer from its first words to its finished state. The question and the live
    // entry make two new rows, and the finished message has to take over the live row: with no
    // messages before, the count is 2 while the answer is written and still 2 afterwards.
    void liveEntryGrowsThenBecomesTheMessage()
    {
        ChatScreenFixture f(QStringLiteral("en"), false, false);
        QVERIFY(f.waitOpened());
        // Has to be set before the question is sent. The answer must arrive slowly enough for the
        // test to see it at two different lengths.
        f.standIn.setFault(QStringLiteral("/v1/chat/completions"), QStringLiteral("slow-drip"));
        const int before = int(f.messages().size());
        f.state().textController->setText(QStringLiteral("one two three four five six"));
        f.screen->events().add(SendMassage{});
        MassageList *l = list(f);
        // The order of the two conditions matters: the live document is touched only once there is
        // a live entry.
        QTRY_VERIFY(l->hasLiveEntry() && !l->liveDocument()->isEmpty());
        QCOMPARE(l->entryCount(), before + 2);
        // A copy of the text at this moment. The later text must be longer and still begin with
        // it, which shows that the entry grows at its end and that words already shown stay as
        // they were.
        const QString early = l->liveDocument()->text();
        QTRY_VERIFY(l->hasLiveEntry() && l->liveDocument()->text().size() > early.size());
        QVERIFY(l->liveDocument()->text().startsWith(early));
        // Kept as an address for the comparison at the end. It is taken while the entry is live,
        // because liveDocument() belongs to that stage.
        const MassageDocument *live = l->liveDocument();
        // Waits longer than the five seconds QTRY_VERIFY allows by default, since the whole slowed
        // answer has to arrive.
        QTRY_VERIFY_WITH_TIMEOUT(!l->hasLiveEntry(), 15000);
        QCOMPARE(l->entryCount(), before + 2);
        QCOMPARE(f.messages().last()->content, QStringLiteral("Answer: one two three four five six"));
        l->flush();
        // The last entry has a widget only if it lies in view, so this lookup also relies on the
        // list having followed the answer down.
        ChatMassageItem *last = l->itemAt(l->entryCount() - 1);
        QVERIFY(last);
        QCOMPARE(last->text(), QStringLiteral("Answer: one two three four five six"));
        // The finished answer keeps the document that grew while it was written.
        QCOMPARE(last->textView()->document(), live);
        // The list follows the answer to its end.
        QCOMPARE(l->verticalScrollBar()->value(), l->verticalScrollBar()->maximum());
    }

    // Copy strips white space from both ends of the text and leaves the inside alone: the leading
    // spaces and line break go, while the two spaces before "hello" stay.
    void copyPutsTrimmedTextAndShowsToast()
    {
        ChatScreenFixture f(QStringLiteral("ar"), false, true, QStringLiteral("Writing"));
        QVERIFY(f.waitOpened());
        // stateWith() lets the lambda edit a state, which render() then draws. Outside private
        // mode the list shown is massagesDorvi.
        f.screen->render(f.stateWith([](ChatState &s) {
            s.massagesDorvi = models({{QStringLiteral("  \n مرحبا بك  hello \n "), 1}});
        }));
        list(f)->flush();
        ChatMassageItem *item = list(f)->itemAt(0);
        QVERIFY(item && item->copyButton()->isVisible());
        QCOMPARE(item->copyButton()->accessibleName(), QStringLiteral("نسخ النص"));
        QTest::mouseClick(item->copyButton(), Qt::LeftButton);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("مرحبا بك  hello"));
        // The clipboard is read right after the click, but the toast is waited for, as it may
        // appear a little later.
        QTRY_COMPARE(f.harness->context().toasts.currentText(), QStringLiteral("تم نسخ النص"));
    }

    // An answer is rendered: Copy still gives the source, each code block copies exactly its code,
    // and a screen reader gets the visible words.
    void markdownAnswerCopiesSourceAndCode()
    {
        ChatScreenFixture f(QStringLiteral("en"), false, true, QStringLiteral("Writing"));
        QVERIFY(f.waitOpened());
        // Holds a heading, bold text, a fenced block whose second line is indented, and inline
        // code. In the visible words the marks, the fence lines and the "sh" tag are gone, blank
        // lines between blocks shrink to one line break, and the two spaces before "ctest" remain.
        const QString source = QStringLiteral("## Steps\n\n**Run** this:\n\n```sh\nmake -j2\n  ctest\n```\n\nthen `done`.");
        f.screen->render(f.stateWith([&](ChatState &s) { s.massagesDorvi = models({{source, 1}}); }));
        list(f)->flush();
        ChatMassageItem *item = list(f)->itemAt(0);
        QVERIFY(item);
        QCOMPARE(item->textView()->accessibleDescription(), QStringLiteral("Steps\nRun this:\nmake -j2\n  ctest\nthen done."));
        // Selecting all of the rendered text copies what is shown, without marks.
        item->textView()->selectAll();
        const QString shown = item->textView()->selectedText();
        // The start is compared exactly, which also rules out heading marks there; the next check
        // looks for leftover stars and backticks in the whole selection.
        QVERIFY2(shown.startsWith(QStringLiteral("Steps\nRun this:")), qPrintable(shown));
        QVERIFY(!shown.contains(u'*') && !shown.contains(u'`'));
        const QList<ChatIconButton *> codeButtons = item->textView()->codeCopyButtons();
        // One fenced block and one inline span give one button, so inline code gets none. The
        // count must be right before first() is called, which needs a list that is not empty.
        QCOMPARE(codeButtons.size(), 1);
        ChatIconButton *copyCode = codeButtons.first();
        QCOMPARE(copyCode->accessibleName(), QStringLiteral("Copy the code"));
        // The focus policy is a set of flags, so any policy that includes Tab passes.
        QVERIFY(copyCode->focusPolicy() & Qt::TabFocus);
        QVERIFY(item->textView()->rect().contains(copyCode->geometry()));
        // Reached with Tab from the message text, pressed with the space bar.
        item->textView()->setFocus();
        // Focus can arrive late, and the next key goes to whichever widget holds it; without this
        // wait there might be no such widget.
        QTRY_VERIFY(item->textView()->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), copyCode);
        // Cleared first, so the text found afterwards can only come from the key press.
        QApplication::clipboard()->clear();
        QTest::keyClick(copyCode, Qt::Key_Space);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("make -j2\n  ctest"));
        QTRY_COMPARE(f.harness->context().toasts.currentText(), QStringLiteral("Text Copied"));
        // The toast brings back the chat's own state: the answer is shown again for the message's Copy.
        f.screen->render(f.stateWith([&](ChatState &s) { s.massagesDorvi = models({{source, 1}}); }));
        // The row is looked up again after the new render, and the earlier item pointer is no
        // longer used.
        list(f)->flush();
        QVERIFY(list(f)->itemAt(0));
        QTest::mouseClick(list(f)->itemAt(0)->copyButton(), Qt::LeftButton);
        QCOMPARE(QApplication::clipboard()->text(), source);
    }

    // Each click on the button switches one message's direction and writes it to the model. The
    // first text opens in Arabic and starts right to left, the second opens in English and starts
    // left to right; row 0 then goes right to left, left to right, right to left.
    void directionButtonFlipsAndFlipsBack()
    {
        ChatScreenFixture f(QStringLiteral("en"), false, true, QStringLiteral("Writing"));
        QVERIFY(f.waitOpened());
        // The models stay in a variable, so the test can compare what the row draws with what the
        // click stored.
        const QList<ChatModelPtr> shown = models({{QStringLiteral("مرحبا بك يا صديقي hello world"), 1},
                                                  {QStringLiteral("one مرحبا two three"), 1}});
        f.screen->render(f.stateWith([&](ChatState &s) { s.massagesDorvi = shown; }));
        list(f)->flush();
        ChatMassageItem *rtl = list(f)->itemAt(0);
        ChatMassageItem *ltr = list(f)->itemAt(1);
        QCOMPARE(rtl->textDirection(), Qt::RightToLeft);
        QCOMPARE(ltr->textDirection(), Qt::LeftToRight);
        // The icon is mirrored exactly while the text runs right to left.
        QVERIFY(rtl->directionButton()->isMirrored());
        QVERIFY(!ltr->directionButton()->isMirrored());
        QTest::mouseClick(rtl->directionButton(), Qt::LeftButton);
        QCOMPARE(shown[0]->textDirection, Qt::LeftToRight);
        QCOMPARE(rtl->textDirection(), Qt::LeftToRight);
        QVERIFY(!rtl->directionButton()->isMirrored());
        // The variable is still called rtl, though its row runs left to right at this point; this
        // click turns it back.
        QTest::mouseClick(rtl->directionButton(), Qt::LeftButton);
        QCOMPARE(shown[0]->textDirection, Qt::RightToLeft);
        QCOMPARE(rtl->textDirection(), Qt::RightToLeft);
        // The choice lives in the model: it survives the entry being drawn again.
        QTest::mouseClick(ltr->directionButton(), Qt::LeftButton);
        // A new list with the same two model pointers in reverse order, so row 0 now draws the
        // model whose direction was just changed.
        f.screen->render(f.stateWith([&](ChatState &s) { s.massagesDorvi = {shown[1], shown[0]}; }));
        list(f)->flush();
        QCOMPARE(list(f)->itemAt(0)->textDirection(), Qt::RightToLeft);
    }

    // An answer the server cut says so under it, in a muted line named for screen readers; a whole
    // answer has none, and the note's line is part of the row's height.
    void cutAnswersCarryANoteUnderThem_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("lengthNote");
        QTest::addColumn<QString>("filterNote");
        // A string literal streamed into a row is stored as a QString, which matches the column
        // type; a value of another type than its column would stop the test.
        QTest::newRow("en") << "en" << "The server stopped this answer at its length limit."
                            << "The service filtered the rest of this answer.";
        QTest::newRow("ar") << "ar" << "أوقف الخادم هذه الإجابة عند حدّ طولها." << "حجبت الخدمة بقية هذه الإجابة.";
    }
    void cutAnswersCarryANoteUnderThem()
    {
        QFETCH(QString, lang);
        QFETCH(QString, lengthNote);
        QFETCH(QString, filterNote);
        ChatScreenFixture f(lang, false, false);
        QVERIFY(f.waitOpened());
        // The three answers share this text, so any difference in the height of their rows comes
        // from the note and not from line wrapping.
        const QString text = QStringLiteral("Rivers carry water from the hills to the sea, and on the way they");
        QList<ChatModelPtr> shown = models({{QStringLiteral("Tell me about rivers"), 0}, {text, 1}, {text, 1}, {text, 1}});
        // Set before the render, on the shared models. Row 2 keeps its default end and serves as
        // the whole answer the others are measured against.
        shown[1]->end = AnswerEnd::lengthLimit;
        shown[3]->end = AnswerEnd::filtered;
        f.screen->render(f.stateWith([&](ChatState &s) { s.massagesDorvi = shown; }));
        list(f)->flush();
        QCOMPARE(list(f)->entryCount(), 4);
        ChatMassageItem *cut = list(f)->itemAt(1);
        ChatMassageItem *whole = list(f)->itemAt(2);
        ChatMassageItem *filtered = list(f)->itemAt(3);
        QVERIFY(cut && whole && filtered);
        QVERIFY(cut->noteLabel()->isVisible() && filtered->noteLabel()->isVisible());
        QVERIFY(!whole->noteLabel()->isVisible());
        QCOMPARE(cut->noteLabel()->accessibleName(), lengthNote);
        QCOMPARE(filtered->noteLabel()->accessibleName(), filterNote);
        QCOMPARE(cut->noteLabel()->text(), lengthNote);
        // Under the card, above the action line, within the card's width.
        const QRect note = cut->noteLabel()->geometry();
        // QRect::bottom() is the last pixel row inside the rectangle, so the note may start
        // directly below the card but may not overlap it.
        QVERIFY(note.top() > cut->cardRect().bottom());
        QVERIFY(note.bottom() < cut->readAloudButton()->y());
        QVERIFY(note.left() >= cut->cardRect().left() && note.right() <= cut->cardRect().right());
        // The note adds exactly its own line to the row, while the card, compared next, keeps its
        // height.
        QCOMPARE(cut->height(), whole->height() + ChatMassageItem::noteLineHeight);
        QCOMPARE(cut->cardRect().height(), whole->cardRect().height());
        // Muted: drawn in a grey, between the dark window and the answer's white text.
        const QRect onWindow(cut->noteLabel()->mapTo(f.window(), QPoint()), cut->noteLabel()->size());
        const QImage drawn = f.window()->grab(onWindow).toImage();
        // Only a few pixels of small text reach its full colour, as the edges blend into the
        // background, so the lightest pixel stands for the text colour. Lightness runs from 0 to
        // 255: white text would come out near 255 and a missing text as dark as the window.
        int lightest = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                lightest = std::max(lightest, drawn.pixelColor(x, y).lightness());
        QVERIFY2(lightest > 120 && lightest < 200, qPrintable(QString::number(lightest)));
        QVERIFY(f.screenshot(QStringLiteral("chat_cut_answers_") + lang));
    }

    void entriesByModeAndSender_data()
    {
        // The assistant's picture differs in width between the modes; the user's is 45 in both.
        QTest::addColumn<bool>("isPrivate");
        QTest::addColumn<int>("assistantAvatar");
        QTest::newRow("smart") << false << 35;
        QTest::newRow("private") << true << 50;
    }
    void entriesByModeAndSender()
    {
        // The state holds a second, shorter list in the field that belongs to the other mode. If
        // the screen drew the wrong one, the count would be 1 instead of 2.
        QFETCH(bool, isPrivate);
        QFETCH(int, assistantAvatar);
        ChatScreenFixture f(QStringLiteral("ar"), isPrivate, false);
        QVERIFY(f.waitOpened());
        const QList<ChatModelPtr> shown = models({{QStringLiteral("question"), 0}, {QStringLiteral("answer"), 1}});
        const QList<ChatModelPtr> other = models({{QStringLiteral("other list"), 1}});
        f.screen->render(f.stateWith([&](ChatState &s) {
            s.massagesChatBoot = isPrivate ? shown : other;
            s.massagesDorvi = isPrivate ? other : shown;
        }));
        list(f)->flush();
        QCOMPARE(list(f)->entryCount(), 2);
        ChatMassageItem *user = list(f)->itemAt(0);
        ChatMassageItem *answer = list(f)->itemAt(1);
        QCOMPARE(user->text(), QStringLiteral("question"));
        QCOMPARE(user->avatarRect().width(), 45);
        QCOMPARE(answer->avatarRect().width(), assistantAvatar);
        // Whatever the interface's direction: the user at the left edge, the assistant at the right.
        QCOMPARE(user->avatarRect().left(), 0);
        // QRect::right() is left plus width minus one, so a picture touching the right edge ends
        // at width - 1.
        QCOMPARE(answer->avatarRect().right(), answer->width() - 1);
        QVERIFY(user->cardRect().left() > user->avatarRect().right());
        QVERIFY(answer->cardRect().right() < answer->avatarRect().left());
        QVERIFY(answer->readAloudButton()->isVisible() && answer->stopReadingButton()->isVisible());
        QVERIFY(!answer->putBackButton()->isVisible());
        // A question offers to be put back into the input, an answer to be read aloud and copied;
        // neither row shows the other's buttons checked here.
        QVERIFY(user->putBackButton()->isVisible() && !user->copyButton()->isVisible());
        QCOMPARE(answer->readAloudButton()->toolTip(), QStringLiteral("قراءة النص"));
        // The read-aloud pair stays left to right at the start of the line (the right, in Arabic).
        QVERIFY(answer->readAloudButton()->x() < answer->stopReadingButton()->x());
        // From left to right the Arabic line therefore holds copy, read aloud, stop.
        QVERIFY(answer->readAloudButton()->x() > answer->copyButton()->x());
    }

    // Clicks the controls of an answer and of a question, and checks for each what it sends or
    // changes.
    void actionsSendTheirEvents()
    {
        ChatScreenFixture f(QStringLiteral("en"), false, true, QStringLiteral("Writing"));
        QVERIFY(f.waitOpened());
        const QList<ChatModelPtr> shown =
            models({{QStringLiteral("my question"), 0}, {QStringLiteral("read https://example.com/page now"), 1}});
        f.screen->render(f.stateWith([&](ChatState &s) { s.massagesDorvi = shown; }));
        list(f)->flush();
        // Called once the rows are in place and before the first click, so the counts below can be
        // exact.
        f.tapEvents();
        ChatMassageItem *answer = list(f)->itemAt(1);
        QTest::mouseClick(answer->readAloudButton(), Qt::LeftButton);
        QTest::mouseClick(answer->stopReadingButton(), Qt::LeftButton);
        QCOMPARE(f.sentOf<PlayAudioText>().size(), 1);
        // The index is the message's place in the conversation, where the question is 0 and the
        // answer 1.
        QCOMPARE(f.sentOf<PlayAudioText>().first().index, 1);
        QCOMPARE(f.sentOf<PlayAudioText>().first().model, shown[1]);
        QCOMPARE(f.sentOf<StopPlayAudio>().size(), 1);
        const std::optional<QPoint> link = linkPoint(answer->textView());
        QVERIFY(link);
        QTest::mouseClick(answer->textView(), Qt::LeftButton, {}, *link);
        QCOMPARE(f.sentOf<LaunchUrlText>().size(), 1);
        QCOMPARE(f.sentOf<LaunchUrlText>().first().url, QStringLiteral("https://example.com/page"));
        // Dragging over the text selects it instead of opening the link.
        QTest::mousePress(answer->textView(), Qt::LeftButton, {}, QPoint(1, 5));
        // The mouse goes down near the start of the text and comes up on the link. The count stays
        // at 1 from the plain click before, and the selection begins with the first word.
        QTest::mouseMove(answer->textView(), *link);
        QTest::mouseRelease(answer->textView(), Qt::LeftButton, {}, *link);
        QCOMPARE(f.sentOf<LaunchUrlText>().size(), 1);
        QVERIFY(answer->textView()->selectedText().startsWith(QStringLiteral("read")));

        // The field already holds other text, which shows that putting a question back replaces it
        // instead of adding to it. Both the controller and the visible field must agree.
        f.state().textController->setText(QStringLiteral("typed"));
        QTest::mouseClick(list(f)->itemAt(0)->putBackButton(), Qt::LeftButton);
        QCOMPARE(f.state().textController->text(), QStringLiteral("my question"));
        QCOMPARE(f.windows()->input()->field()->toPlainText(), QStringLiteral("my question"));
    }

    // Answers carry addresses with characters a strict parser refuses; the link still opens, encoded.
    void linksWithUnusualCharactersOpen_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("opened");
        // The bar is byte 7C, so it becomes %7C; the braces in the next row become %7B and %7D.
        QTest::newRow("bar") << QStringLiteral("https://example.com/a|b") << QStringLiteral("https://example.com/a%7Cb");
        QTest::newRow("braces") << QStringLiteral("https://example.com/q?x={y}") << QStringLiteral("https://example.com/q?x=%7By%7D");
        QTest::newRow("caret") << QStringLiteral("http://example.com/x^2") << QStringLiteral("http://example.com/x%5E2");
        // The letter takes two bytes in UTF-8, C3 and A7, so one character turns into two escapes.
        QTest::newRow("non-ASCII path") << QStringLiteral("https://example.com/çay") << QStringLiteral("https://example.com/%C3%A7ay");
    }
    void linksWithUnusualCharactersOpen()
    {
        // The address stands between two words, so the link has to end at the space after it. The
        // event must carry the encoded form, and that form must pass the strict parser.
        QFETCH(QString, address);
        QFETCH(QString, opened);
        ChatScreenFixture f(QStringLiteral("en"), false, true, QStringLiteral("Writing"));
        QVERIFY(f.waitOpened());
        const QList<ChatModelPtr> shown = models({{QStringLiteral("q"), 0}, {QStringLiteral("open ") + address + QStringLiteral(" now"), 1}});
        f.screen->render(f.stateWith([&](ChatState &s) { s.massagesDorvi = shown; }));
        list(f)->flush();
        f.tapEvents();
        ChatMassageItem *answer = list(f)->itemAt(1);
        const std::optional<QPoint> link = linkPoint(answer->textView());
        QVERIFY(link);
        QTest::mouseClick(answer->textView(), Qt::LeftButton, {}, *link);
        QCOMPARE(f.sentOf<LaunchUrlText>().size(), 1);
        const QString url = f.sentOf<LaunchUrlText>().first().url;
        QCOMPARE(url, opened);
        QVERIFY(QUrl(url, QUrl::StrictMode).isValid());
    }
    void titleBannerOnlyInLibraryMode_data()
    {
        QTest::addColumn<bool>("isLibrary");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("shown");
        // The banner needs both library mode and a title that is not empty.
        QTest::newRow("library, no title") << true << QString() << false;
        QTest::newRow("library, title") << true << QStringLiteral("Essay writer") << true;
        QTest::newRow("smart, title") << false << QStringLiteral("Essay writer") << false;
    }
    void titleBannerOnlyInLibraryMode()
    {
        QFETCH(bool, isLibrary);
        QFETCH(QString, title);
        QFETCH(bool, shown);
        ChatScreenFixture f(QStringLiteral("en"), false, isLibrary, QStringLiteral("Writing"));
        QVERIFY(f.waitOpened());
        // The banner's text comes from titleForChat in the state; the "Writing" given to the
        // fixture is not what is compared.
        f.screen->render(f.stateWith([&](ChatState &s) { s.titleForChat = title; }));
        QLabel *banner = f.windows()->massageView()->titleBanner();
        QCOMPARE(banner->isVisible(), shown);
        if (shown)
            QCOMPARE(banner->text(), title);
    }

    // Checks that the list knows the place of every entry but creates widgets only around the
    // visible part, before and after scrolling and after one more message.
    void longConversationsKeepWidgetsForRowsInView()
    {
        ChatScreenFixture f(QStringLiteral("en"), false, true, QStringLiteral("Writing"));
        QVERIFY(f.waitOpened());
        QList<ChatModelPtr> many;
        // The texts differ in length, so the rows can differ in height: entry 0 has its words
        // once, entry 6 seven times, entry 7 once again. Even entries are questions and odd ones
        // answers.
        for (int i = 0; i < 2000; ++i)
            many.append(makeChatModel(QStringLiteral("message %1 ").arg(i).repeated(1 + i % 7), i % 2));
        f.screen->render(f.stateWith([&](ChatState &s) { s.massagesDorvi = many; }));
        MassageList *l = list(f);
        l->flush();
        QCOMPARE(l->entryCount(), 2000);
        const int rows = int(l->viewport()->findChildren<ChatMassageItem *>().size());
        QVERIFY2(rows < 40, qPrintable(QString::number(rows)));
        // Entries follow each other without gap or overlap, including those that have no widget.
        for (int i = 1; i < 2000; ++i)
            QVERIFY(l->entryTop(i) == l->entryTop(i - 1) + l->entryHeight(i - 1));
        QCOMPARE(l->contentHeight(), l->entryTop(1999) + l->entryHeight(1999) + MassageList::padding);
        // Scrolled into the middle, the entries there get the widgets.
        l->verticalScrollBar()->setValue(l->entryTop(1000));
        QVERIFY(l->itemAt(1000));
        // The generated text ends with a space that the row does not show, hence the trimmed
        // comparison. Entry 1000 repeats its words seven times, as 1000 % 7 is 6.
        QCOMPARE(l->itemAt(1000)->text(), many[1000]->content.trimmed());
        // The entry still exists and is counted; it has merely no widget while out of view.
        QVERIFY(!l->itemAt(0));
        // The engine moves the list to its end.
        f.state().scrollController->jumpToEnd();
        QTRY_COMPARE(l->verticalScrollBar()->value(), l->verticalScrollBar()->maximum());
        QVERIFY(l->itemAt(1999));
        // One more message is measured on its own.
        many.append(makeChatModel(QStringLiteral("the last one"), 1));
        f.screen->render(f.stateWith([&](ChatState &s) { s.massagesDorvi = many; }));
        l->flush();
        QCOMPARE(l->entryCount(), 2001);
        QVERIFY(f.state().scrollController->hasClients());
    }
};

// Creates the application object and runs the slots. The .moc include after it is needed because a
// class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestChatMessages)
#include "tst_chat_messages.moc"
