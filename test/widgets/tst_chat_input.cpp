/*
 * Drives the message box of the chat screen with made-up keys, mouse presses and rendered states,
 * and checks the events it sends, its height, its text and its reading direction. Each test that
 * needs a screen gets it from open(), with the focus in the field; sentOf then picks the recorded
 * events of one type. Some tests send keys to the field, as a person would, while others call
 * getEventKey directly to see the box's own key handling without the field's. States given
 * straight to render() show the recording displays without a real recording.
 */
#include "chat_screen_fixture.h"
#include "feature/chat/view/components/chat_icons.h"
#include "feature/chat/view/components/icons_tap.h"
#include "feature/chat/view/components/send_massage.h"
#include "feature/chat/view/record_wave.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// One half of a key stroke: press is false for the release. Keeping the halves apart lets a row
// check what each of them does, or leave the release out.
struct Key {
    bool press;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

// Types any text, one character per key press, as a keyboard layout would.
void typeText(QWidget *to, const QString &text)
{
    for (const QChar c : text) {
        // The character travels in the event's text and not in the key code, so letters such as
        // Arabic ones need no Qt::Key value. sendEvent delivers at once, so the event can live on
        // the stack.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(to, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(to, &release);
    }
}

void sendKey(QWidget *to, const Key &k)
{
    if (k.press)
        QTest::keyPress(to, k.key, k.modifiers);
    else
        QTest::keyRelease(to, k.key, k.modifiers);
}

} // namespace

// Needed for a list of Key to be a column of test data. The macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(QList<Key>)

class TestChatInput : public QObject {
    Q_OBJECT

    std::unique_ptr<ChatScreenFixture> open(const QString &lang = QStringLiteral("en"), bool isPrivate = false)
    {
        auto f = std::make_unique<ChatScreenFixture>(lang, isPrivate, false);
        // QVERIFY cannot be used here because it returns without a value. Failure is given back as
        // null instead, and callers must check for it before touching the fixture. The tests run
        // from left to right, so nothing is asked of a null screen.
        if (!f->screen || !f->waitOpened() || !f->activate())
            return nullptr;
        f->windows()->input()->field()->setFocus();
        f->tapEvents();
        return f;
    }

private slots:
    void boxHeights_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("height");
        // The heights follow 50 + 15 × lines up to a ceiling of 160: one line gives 65, seven give
        // 155, and eight would give 170 but stay at 160.
        const QList<int> heights{65, 80, 95, 110, 125, 140, 155, 160, 160, 160};
        for (int n = 1; n <= heights.size(); ++n)
            QTest::addRow("%d lines", n) << n << heights[n - 1];
    }
    void boxHeights()
    {
        QFETCH(int, lines);
        QFETCH(int, height);
        QCOMPARE(SendMassageChatGPT::heightForLines(lines), height);
    }

    void keys_data()
    {
        // After the keys have been played, "sent" lists the contents of the send events in order,
        // "lines" is the box's line count and "left" is the text still in the field.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<Key>>("keys");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("left");
        const Key enter{true, Qt::Key_Return, Qt::NoModifier};
        const Key enterUp{false, Qt::Key_Return, Qt::NoModifier};
        const Key shiftEnter{true, Qt::Key_Return, Qt::ShiftModifier};
        const Key shiftEnterUp{false, Qt::Key_Return, Qt::ShiftModifier};
        QTest::newRow("enter sends, its release sends the empty field")
            << QStringLiteral("hello") << QList<Key>{enter, enterUp} << QStringList{QStringLiteral("hello"), QString()}
            << 1 << QString();
        // Press and release each add a line, so two full strokes take the count from 1 to 5, while
        // only the two presses put a break in the text.
        QTest::newRow("shift+enter twice grows four times")
            << QStringLiteral("hello") << QList<Key>{shiftEnter, shiftEnterUp, shiftEnter, shiftEnterUp}
            << QStringList{} << 5 << QStringLiteral("hello\n\n");
        // The Shift+Enter stroke raises the count to 3 but adds one break. Enter then finds 1
        // break against 3 lines, so it adds a second break and sends nothing.
        QTest::newRow("enter with line breaks short of the lines sends nothing")
            << QStringLiteral("a") << QList<Key>{shiftEnter, shiftEnterUp, enter} << QStringList{} << 3
            << QStringLiteral("a\n\n");
        // The Shift+Enter press gives 2 lines and 1 break. The first Enter only adds the second
        // break; the next finds 2 breaks for 2 lines, sends the text and brings the count back to
        // 1.
        QTest::newRow("enter when breaks match the lines sends")
            << QStringLiteral("a") << QList<Key>{shiftEnter, enter, enter} << QStringList{QStringLiteral("a\n\n")}
            << 1 << QString();
        // The numpad key has its own code, Key_Enter, and arrives with the keypad modifier.
        QTest::newRow("numpad enter sends") << QStringLiteral("hi")
                                            << QList<Key>{{true, Qt::Key_Enter, Qt::KeypadModifier}}
                                            << QStringList{QStringLiteral("hi")} << 1 << QString();
    }
    void keys()
    {
        QFETCH(QString, text);
        QFETCH(QList<Key>, keys);
        QFETCH(QStringList, sent);
        QFETCH(int, lines);
        QFETCH(QString, left);
        auto f = open();
        QVERIFY(f);
        SendMassageChatGPT *box = f->windows()->input();
        MessageField *field = box->field();
        QTest::keyClicks(field, text);
        QCOMPARE(f->state().textController->text(), text);
        for (const Key &k : keys)
            sendKey(field, k);
        QStringList contents;
        for (const SendMassage &e : f->sentOf<SendMassage>())
            contents << e.content.value_or(QStringLiteral("<box>"));
        QCOMPARE(contents, sent);
        QCOMPARE(box->maxLinesTextField(), lines);
        QCOMPARE(box->height(), SendMassageChatGPT::heightForLines(lines));
        QCOMPARE(field->toPlainText(), left);
        QVERIFY(field->hasFocus());
    }

    void growthStopsAt160AndClearMarkResets()
    {
        auto f = open();
        QVERIFY(f);
        SendMassageChatGPT *box = f->windows()->input();
        QTest::keyClicks(box->field(), QStringLiteral("draft"));
        // Only releases are played here, straight into getEventKey, so the count grows while the
        // text stays "draft". Six of them take it from 1 to 7 lines, which is 50 + 15 × 7 = 155.
        for (int i = 0; i < 6; ++i)
            box->getEventKey(std::make_unique<QKeyEvent>(QEvent::KeyRelease, Qt::Key_Return, Qt::ShiftModifier).get());
        QCOMPARE(box->maxLinesTextField(), 7);
        QCOMPARE(box->height(), 155);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::ShiftModifier);
        // The eighth line would need 170 and is held at 160; the ninth changes nothing more.
        box->getEventKey(&release);
        QCOMPARE(box->height(), 160);
        box->getEventKey(&release);
        QCOMPARE(box->height(), 160);
        // The clear mark resets the text, the line count and the height together, and must not
        // send anything.
        QTest::mouseClick(box->field()->clearMark(), Qt::LeftButton);
        QCOMPARE(box->maxLinesTextField(), 1);
        QCOMPARE(box->height(), 65);
        QCOMPARE(f->state().textController->text(), QString());
        QVERIFY(f->sentOf<SendMassage>().isEmpty());
    }

    void buttonsSendTheirEvents()
    {
        auto f = open(QStringLiteral("en"), true);
        QVERIFY(f);
        SendMassageChatGPT *box = f->windows()->input();
        QVERIFY(box->bookButton() && box->questionButton());
        QCOMPARE(box->bookButton()->toolTip(), QStringLiteral("Source Article"));
        QCOMPARE(box->questionButton()->accessibleName(), QStringLiteral("Generate a question"));
        QCOMPARE(box->sendButton()->toolTip(), QStringLiteral("Send"));
        QTest::mouseClick(box->bookButton(), Qt::LeftButton);
        QTest::mouseClick(box->questionButton(), Qt::LeftButton);
        QTest::mouseClick(box->sendButton(), Qt::LeftButton);
        // In a scrolling text widget mouse events arrive at the viewport, so the click goes there
        // and not to the field itself.
        QTest::mouseClick(box->field()->viewport(), Qt::LeftButton);
        QCOMPARE(f->sentOf<TapBookPrivate>().size(), 1);
        QCOMPARE(f->sentOf<GenerateQuestionInPrivate>().size(), 1);
        QCOMPARE(f->sentOf<SendMassage>().size(), 1);
        // The send button leaves the content unset, unlike Enter, which puts the text into the
        // event.
        QVERIFY(!f->sentOf<SendMassage>().first().content.has_value());
        QCOMPARE(f->sentOf<CanceledAutoSend>().size(), 1);
        // The row reads in the interface's direction: the private buttons come first.
        QVERIFY(box->bookButton()->x() < box->field()->x());
        QVERIFY(box->sendButton()->x() > box->micButton()->x());
    }

    void smartModeHasNoPrivateButtons()
    {
        auto f = open(QStringLiteral("ar"));
        QVERIFY(f);
        SendMassageChatGPT *box = f->windows()->input();
        // Outside private mode the two buttons are null, not just hidden, so code that uses them
        // has to check first.
        QVERIFY(!box->bookButton() && !box->questionButton());
        QCOMPARE(box->sendButton()->toolTip(), QStringLiteral("إرسال"));
        // Right to left: the field starts the row at the right edge.
        QVERIFY(box->field()->geometry().right() > box->micButton()->geometry().right());
    }

    void directionFollowsTheText()
    {
        auto f = open();
        QVERIFY(f);
        SendMassageChatGPT *box = f->windows()->input();
        MessageField *field = box->field();
        QCOMPARE(box->textAlign(), Qt::AlignLeft);
        typeText(field, QStringLiteral("مرحبا"));
        QCOMPARE(box->textAlign(), Qt::AlignRight);
        // Latin letters after the five Arabic ones must not turn the line round.
        typeText(field, QStringLiteral(" bc"));
        QCOMPARE(box->textAlign(), Qt::AlignRight);
        QCOMPARE(field->textDirection(), Qt::RightToLeft);
        // Text set through the controller, not typed, has to update the alignment and the field as
        // well.
        f->state().textController->setText(QStringLiteral("hello there friend"));
        QCOMPARE(box->textAlign(), Qt::AlignLeft);
        QCOMPARE(field->textDirection(), Qt::LeftToRight);
        QCOMPARE(field->toPlainText(), QStringLiteral("hello there friend"));
    }

    void caretCorrectionForRightToLeftText()
    {
        auto f = open();
        QVERIFY(f);
        SendMassageChatGPT *box = f->windows()->input();
        TextEditingController *controller = f->state().textController;
        controller->setText(QStringLiteral("مرحبا بك"));
        controller->setSelection(1, 1);
        QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        // Calling getEventKey directly leaves out the field's own caret movement, so only the
        // correction is seen: the offset goes from 1 to -1.
        box->getEventKey(&right);
        QCOMPARE(controller->baseOffset(), -1);
        QKeyEvent rightUp(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier);
        box->getEventKey(&rightUp);

        controller->setText(QStringLiteral("مرحبا بك   "));
        QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
        box->getEventKey(&left);
        // Of the three spaces at the end, one is left after a single Left press.
        QCOMPARE(controller->text(), QStringLiteral("مرحبا بك "));

        // Latin text is left alone.
        controller->setText(QStringLiteral("plain text"));
        controller->setSelection(3, 3);
        box->getEventKey(&left);
        QCOMPARE(controller->baseOffset(), 3);
    }

    // A selection made from the keyboard is edited as a selection, in either reading direction: the
    // caret correction for right-to-left text leaves it alone.
    void selectionEditing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("edit");
        const QString arabic = QStringLiteral("مرحبا بكم يا صديقي");
        const QString english = QStringLiteral("hello there my friend");
        for (const QString &edit : {QStringLiteral("copy"), QStringLiteral("delete"), QStringLiteral("type")}) {
            QTest::addRow("arabic, %s", qPrintable(edit)) << arabic << QStringLiteral("س") << edit;
            QTest::addRow("english, %s", qPrintable(edit)) << english << QStringLiteral("x") << edit;
        }
    }
    void selectionEditing()
    {
        QFETCH(QString, text);
        QFETCH(QString, typed);
        QFETCH(QString, edit);
        auto f = open();
        QVERIFY(f);
        MessageField *field = f->windows()->input()->field();
        TextEditingController *controller = f->state().textController;
        controller->setText(text);
        // Both texts start with a five-letter word, so offset 5 is the end of the first word in
        // either language.
        controller->setSelection(5, 5);
        // Shift+Home selects back to the start of the text. The base stays at 5, where the
        // selection began, and the extent moves to 0.
        QTest::keyClick(field, Qt::Key_Home, Qt::ShiftModifier);
        QCOMPARE(field->textCursor().selectedText(), text.left(5));
        QCOMPARE(controller->baseOffset(), 5);
        QCOMPARE(controller->extentOffset(), 0);

        if (edit == QLatin1String("copy")) {
            // Emptied first, so text from an earlier row cannot make the check pass.
            QApplication::clipboard()->clear();
            QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
            QCOMPARE(QApplication::clipboard()->text(), text.left(5));
            QCOMPARE(field->textCursor().selectedText(), text.left(5));
        } else if (edit == QLatin1String("delete")) {
            QTest::keyClick(field, Qt::Key_Delete);
            // The space after the word is not part of the selection and stays: "hello there my
            // friend" becomes " there my friend".
            QCOMPARE(controller->text(), text.mid(5));
        } else {
            typeText(field, typed);
            // Typing replaces the selection, so the English row ends as "x there my friend".
            QCOMPARE(controller->text(), typed + text.mid(5));
        }
        QCOMPARE(field->toPlainText(), controller->text());
    }

    // Enter while an answer is arriving: the chat drops the send, and the question stays in the box
    // until it can go.
    void aQuestionTypedWhileBusyStaysInTheBox()
    {
        auto f = open();
        QVERIFY(f);
        MessageField *field = f->windows()->input()->field();
        // Slows the answer down so that it is still arriving while the second question is typed.
        f->standIn.setFault(QStringLiteral("/v1/chat/completions"), QStringLiteral("slow-drip:150"));
        f->state().textController->setText(QStringLiteral("first question"));
        // Sent without content, as the send button does; the question is taken from the text set
        // just before.
        f->screen->events().add(SendMassage{});
        QVERIFY(f->waitFor([&] { return f->state().isTypingFromStream; }));

        QTest::keyClicks(field, QStringLiteral("second question"));
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(!f->sentOf<SendMassage>().isEmpty());
        // The box does send the event, with the text in it. It is the chat that drops it, so the
        // field must not empty itself merely because Enter was pressed.
        QCOMPARE(f->sentOf<SendMassage>().last().content.value_or(QString()), QStringLiteral("second question"));
        QCOMPARE(field->toPlainText(), QStringLiteral("second question"));
        QVERIFY(f->waitIdle());
        QCOMPARE(field->toPlainText(), QStringLiteral("second question"));
        // The last message still answers the first question, which shows that the second one was
        // not queued behind it.
        QCOMPARE(f->messages().last()->content, QStringLiteral("Answer: first question"));

        // Once the answer is in, Enter sends it.
        f->standIn.setFault(QStringLiteral("/v1/chat/completions"), QString());
        const qsizetype shown = f->messages().size();
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(field->toPlainText(), QString());
        // Question and answer make two new messages. With 2 shown before, the wait ends at 4, and
        // the new question is at index 2.
        QVERIFY(f->waitFor([&] { return f->messages().size() == shown + 2 && f->isIdle(); }));
        QCOMPARE(f->messages().at(shown)->content, QStringLiteral("second question"));
    }

    void microphoneGestures()
    {
        auto f = open();
        QVERIFY(f);
        IconsTap *mic = f->windows()->input()->micButton();
        QCOMPARE(mic->toolTip(), QStringLiteral("Start Recording"));
        // A short click never records; it ends as a cancelled press.
        QTest::mousePress(mic, Qt::LeftButton, {}, QPoint(10, 10));
        // Released at once, before recording can begin, yet the press still ends with a
        // StopRecord.
        QTest::mouseRelease(mic, Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(f->sentOf<RecordAudio>().isEmpty());
        QCOMPARE(f->sentOf<StopRecord>().size(), 1);
        f->sent.clear();

        QTest::mousePress(mic, Qt::LeftButton, {}, QPoint(10, 10));
        // Recording starts only after the button has been held for a while, so the event is waited
        // for.
        QTRY_COMPARE(f->sentOf<RecordAudio>().size(), 1);
        QVERIFY(f->sentOf<RecordAudio>().first().focusInput);
        QTest::mouseMove(mic, QPoint(40, -30));
        const QPoint corner = mic->mapTo(mic->window(), QPoint(0, 0));
        QTRY_COMPARE(f->sentOf<AddOffsetToStream>().size(), 1);
        // The offset is the button's corner in the window plus the distance dragged: from (10, 10)
        // to (40, -30) is (30, -40). A corner at (500, 700) would give (530, 660).
        QCOMPARE(f->sentOf<AddOffsetToStream>().first().offset, QPointF(corner + QPoint(30, -40)));
        QTest::mouseRelease(mic, Qt::LeftButton, {}, QPoint(40, -30));
        // The record was cleared after the short click, so both events belong to this one hold.
        QCOMPARE(f->sentOf<StopRecord>().size(), 2);

        // The look of the button depends on the rendered state and not on the mouse, so no press
        // is needed here.
        f->screen->render(f->stateWith([](ChatState &s) { s.isRecordAudio = true; }));
        QCOMPARE(mic->color(), QColor(0xFFED1B36));
        QCOMPARE(mic->cursor().shape(), Qt::BlankCursor);
        f->screen->render(f->stateWith([](ChatState &s) { s.isRecordAudio = false; }));
        QCOMPARE(mic->color(), QColor(Qt::white));
    }

    void recordingBar()
    {
        auto f = open(QStringLiteral("ar"));
        QVERIFY(f);
        SendMassageChatGPT *box = f->windows()->input();
        QVERIFY(!box->recordingBar()->isVisible());
        f->screen->render(f->stateWith([](ChatState &s) { s.isPrepareAudio = true; }));
        QVERIFY(box->recordingBar()->isVisible());
        QCOMPARE(box->statusLabel()->text(), QStringLiteral("التحضير "));
        f->screen->render(f->stateWith([](ChatState &s) {
            s.isPrepareAudio = false;
            s.isRecordAudio = true;
            s.timeRecord = QStringLiteral("0:07");
        }));
        QCOMPARE(box->statusLabel()->text(), QStringLiteral("التسجيل "));
        QCOMPARE(box->timeLabel()->text(), QStringLiteral("0:07"));
        QCOMPARE(box->limitLabel()->text(), QStringLiteral("1:00"));
        // Whole-number division: one bar for each full 15 pixels, so a window 1000 wide has 66.
        QCOMPARE(box->wave()->barCount(), f->window()->width() / 15);
        QVERIFY(box->wave()->isRunning());
        const VisualComponent bar = box->wave()->bars().at(6);
        QCOMPARE(bar.duration, 700);
        // A bar rises from 0 to 50 within its duration and is back at 0 after twice that time. The
        // rise is not even: halfway, at 350, it stands at 50 × 0.5² = 12.5.
        QCOMPARE(bar.heightAt(0), 0.0);
        QCOMPARE(bar.heightAt(700), 50.0);
        QCOMPARE(bar.heightAt(350), 12.5);
        QCOMPARE(bar.heightAt(1400), 0.0);
        // The bar covers the field, which keeps its text underneath.
        QVERIFY(box->recordingBar()->geometry().contains(box->field()->geometry()));
        f->screen->render(f->stateWith([](ChatState &s) { s.isRecordAudio = false; }));
        QVERIFY(!box->recordingBar()->isVisible());
        QVERIFY(!box->wave()->isRunning());
    }

    void keyboardButtonStartsTheFirstKeyboardFound()
    {
        QTemporaryDir bin;
        const QString marker = bin.filePath(QStringLiteral("started"));
        // A small script takes the place of the keyboard program and writes the number of its
        // arguments to the marker. echo is built into the shell, so it works even with PATH
        // reduced to this directory.
        QFile script(bin.filePath(QStringLiteral("onboard")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho \"$#\" > '" + marker.toUtf8() + "'\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::WriteOwner);
        const QByteArray path = qgetenv("PATH");
        // The search path holds only the script while the screen is built, so a keyboard installed
        // on the machine cannot be found instead. It is put back before the check, because a
        // failing QVERIFY leaves the test at once and would carry the changed path into later
        // tests.
        qputenv("PATH", bin.path().toUtf8());
        auto f = open();
        qputenv("PATH", path);
        QVERIFY(f);
        IconsTap *keyboard = f->windows()->input()->keyboardButton();
        QVERIFY(keyboard->isVisible());
        QCOMPARE(keyboard->toolTip(), QStringLiteral("Show Keyboard"));
        // Narrowed again for the click, which is when the program is started.
        qputenv("PATH", bin.path().toUtf8());
        QTest::mouseClick(keyboard, Qt::LeftButton);
        qputenv("PATH", path);
        // The program ran, given no arguments.
        auto written = [&] {
            // Until the script has run there is no marker to open, and the empty result makes
            // QTRY_COMPARE try again.
            QFile started(marker);
            return started.open(QIODevice::ReadOnly) ? started.readAll().trimmed() : QByteArray();
        };
        QTRY_COMPARE(written(), QByteArray("0"));
    }

    void keyboardButtonHiddenWithoutAKeyboard()
    {
        QTemporaryDir empty;
        const QByteArray path = qgetenv("PATH");
        // With an empty directory as the whole search path no keyboard program can be found,
        // whatever the machine has installed.
        qputenv("PATH", empty.path().toUtf8());
        auto f = open();
        qputenv("PATH", path);
        QVERIFY(f);
        QVERIFY(!f->windows()->input()->keyboardButton()->isVisible());
    }
};

QTEST_MAIN(TestChatInput)
#include "tst_chat_input.moc"
