/*
 * Drives the real chat screen through a fixture and checks what the user sees: layout per mode,
 * the waiting element, dialogs and toasts, the recording overlay and the back arrow. Tests push a
 * state with render(stateWith(...)) when only drawing matters, and send events or clicks when the
 * engine has to react. Results reached through the event loop are polled with the QTRY macros,
 * while direct effects of a render are compared at once. The helpers at the top supply
 * conversations in Arabic or English, which the last test also uses to save pictures of the
 * screen.
 */
#include "chat_screen_fixture.h"
#include "components/toast_layer.h"
#include "config/routes/generate_routes.h"
#include "feature/chat/view/components/app_bar_chat_gpt.h"
#include "feature/chat/view/components/chat_icons.h"
#include "feature/chat/view/components/content_dialog.h"
#include "feature/chat/view/components/drawable_custom_library.h"
#include "feature/chat/view/components/icons_tap.h"
#include "feature/chat/view/components/massage_document.h"
#include "feature/chat/view/components/massage_list.h"
#include "feature/chat/view/components/massages_view.h"
#include "feature/chat/view/components/record_targets.h"
#include "feature/chat/view/components/send_massage.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

namespace {

// A question and its answer as the screen stores them: the second argument of makeChatModel is 0
// for the question and 1 for the answer. Any language but "ar" gets the English pair, and both
// answers hold a link so that link drawing is covered too.
QList<ChatModelPtr> conversation(const QString &lang)
{
    const bool ar = lang == QLatin1String("ar");
    return {makeChatModel(ar ? QStringLiteral("اكتب مقالة قصيرة عن تغير المناخ") : QStringLiteral("Write a short essay about climate change"), 0),
            makeChatModel(ar ? QStringLiteral("تغير المناخ هو التحول طويل الأمد في درجات الحرارة وأنماط الطقس. "
                                              "للمزيد: https://example.org/climate")
                             : QStringLiteral("Climate change is the long-term shift in temperatures and weather "
                                              "patterns. Read more: https://example.org/climate"),
                          1)};
}

// A rendered answer: headings, a list, a mixed table and an English code block.
QList<ChatModelPtr> markdownConversation(const QString &lang)
{
    // The two branches are not translations of each other. The Arabic one puts a left-to-right
    // path, inline code and English cells inside right-to-left text, and adds a task list item.
    if (lang == QLatin1String("ar"))
        return {makeChatModel(QStringLiteral("كيف أقرأ ملفاً في بايثون؟"), 0),
                makeChatModel(QStringLiteral("## قراءة ملف في Python\n\n"
                                             "استخدم الدالة `open` مع **كتلة** `with` لتُغلق الملف تلقائياً. "
                                             "المسار مثل /home/user/notes.txt يبقى من اليسار إلى اليمين.\n\n"
                                             "```python\nwith open(\"notes.txt\", encoding=\"utf-8\") as f:\n"
                                             "    for line in f:\n        print(line.strip())\n```\n\n"
                                             "| الوضع | Mode | المعنى |\n|:--|:--:|--:|\n| قراءة | `r` | read only |\n"
                                             "| كتابة | `w` | يمسح الملف ثم يكتب |\n\n"
                                             "- الخطوة الأولى: افتح الملف\n- Second step: read the lines\n"
                                             "- [x] مهمة منجزة\n\n> ملاحظة: راجع [التوثيق](https://docs.python.org/3/) للمزيد."),
                              1)};
    // The English answer covers what the Arabic one lacks: strikethrough, a code line too long for
    // the card, a numbered list with a nested bullet, and raw HTML inside a quote.
    return {makeChatModel(QStringLiteral("How do I read a file in Python?"), 0),
            makeChatModel(QStringLiteral("## Reading a file in Python\n\n"
                                         "Use `open` inside a **with** block so the file is *closed* for you. "
                                         "~~Never~~ forget the encoding.\n\n"
                                         "```python\nwith open(\"notes.txt\", encoding=\"utf-8\") as f:\n"
                                         "    for line in f:\n        print(line.strip())  # a long comment that wraps inside the card instead of widening it\n```\n\n"
                                         "| Mode | Meaning | Example |\n|:--|:--:|--:|\n| `r` | read only | 1 |\n"
                                         "| `w` | write, emptying the file | 22 |\n\n"
                                         "1. Open the file\n2. Read the lines\n   - strip each one\n\n"
                                         "> See [the documentation](https://docs.python.org/3/) for more. <b>raw html</b>"),
                          1)};
}

// An answer with a table long enough to be shown in several runs.
QList<ChatModelPtr> longTableConversation(const QString &lang)
{
    // Only the prose, cities and notes depend on the language. The column alignments and the
    // numbers are the same in both, so the two pictures differ by direction and text alone.
    const bool ar = lang == QLatin1String("ar");
    QString table = ar ? QStringLiteral("| # | المدينة | السكان | ملاحظة |\n|--:|:--|--:|:--|\n")
                       : QStringLiteral("| # | City | Population | Note |\n|--:|:--|--:|:--|\n");
    const QStringList cities = ar ? QStringList{QStringLiteral("القاهرة"), QStringLiteral("Accra"), QStringLiteral("إسطنبول"), QStringLiteral("Kumasi")}
                                  : QStringList{QStringLiteral("Cairo"), QStringLiteral("Accra"), QStringLiteral("Istanbul"), QStringLiteral("Kumasi")};
    // The last note is a null string, so every fourth row ends in an empty cell, while the third
    // note is long enough to put pressure on the column widths.
    const QStringList notes = ar ? QStringList{QStringLiteral("عاصمة"), QStringLiteral("`coastal`"), QStringLiteral("مدينة كبيرة على مضيق البوسفور بين قارتين"), QString()}
                                 : QStringList{QStringLiteral("capital"), QStringLiteral("`coastal`"), QStringLiteral("a large city on the Bosphorus between two continents"), QString()};
    // Rows start at 1, so the lists are entered at index 1: row 1 is Accra and row 4 is Cairo. Row
    // 5 becomes 5, Accra, 523645, `coastal`. The largest product, 40 * 104729 = 4189160, stays
    // below 9000000, so the remainder changes nothing until there are more rows.
    for (int row = 1; row <= 40; ++row)
        table += QStringLiteral("| %1 | %2 | %3 | %4 |\n").arg(row).arg(cities[row % 4]).arg(row * 104729 % 9000000).arg(notes[row % 4]);
    // The table text already ends with a line break, so the leading one here makes a blank line.
    // Markdown needs it to end the table; without it the closing sentence would be read as one
    // more row.
    return {makeChatModel(ar ? QStringLiteral("أعطني جدولاً طويلاً") : QStringLiteral("Give me a long table"), 0),
            makeChatModel(table + (ar ? QStringLiteral("\nنهاية الجدول.") : QStringLiteral("\nEnd of the table.")), 1)};
}

// Menu contents for the library picture, keyed by level. QMap iterates in key order, so level 1
// comes before level 2 however the entries are written. "Essays" is also the second step of the
// path that the picture sets.
QMap<int, QList<RoutesLibrary>> libraryMenu()
{
    return {{1,
             {{QStringLiteral("Essays"), true}, {QStringLiteral("Stories"), true}, {QStringLiteral("Poem"), false}}},
            {2, {{QStringLiteral("Argumentative essay"), false}, {QStringLiteral("Descriptive essay"), false}}}};
}

} // namespace

// Qt Test runs the private slots in order, once per row where a slot with the same name plus _data
// exists. Each test builds its own ChatScreenFixture, so no state passes from one test or row to
// the next.
class TestChatScreen : public QObject {
    Q_OBJECT

private slots:
    void modes_data()
    {
        // The values streamed into newRow must follow the order and the exact types of these
        // columns, and QFETCH below finds them by these names.
        QTest::addColumn<QString>("lang");
        QTest::addColumn<bool>("isPrivate");
        QTest::addColumn<bool>("isLibrary");
        QTest::addColumn<QString>("title");
        QTest::newRow("smart en") << QStringLiteral("en") << false << false << QStringLiteral("Smart Assistant");
        QTest::newRow("private en") << QStringLiteral("en") << true << false << QStringLiteral("Private Assistant");
        QTest::newRow("library en") << QStringLiteral("en") << false << true << QStringLiteral("Smart Assistant");
        QTest::newRow("private tr") << QStringLiteral("tr") << true << false << QStringLiteral("Özel Asistan");
        QTest::newRow("smart tw") << QStringLiteral("tw") << false << false << QStringLiteral("Akatasɔ Smart");
        QTest::newRow("library ar") << QStringLiteral("ar") << false << true << QStringLiteral("المساعد الذكي");
    }
    void modes()
    {
        QFETCH(QString, lang);
        QFETCH(bool, isPrivate);
        QFETCH(bool, isLibrary);
        QFETCH(QString, title);
        // The last argument is the library's name. Only the library rows look at it again, as the
        // header text of the menu.
        ChatScreenFixture f(lang, isPrivate, isLibrary, QStringLiteral("Writing"));
        QVERIFY(f.screen);
        ChatWindows *w = f.windows();
        QCOMPARE(w->appBar()->titleText(), title);
        QCOMPARE(w->appBar()->height(), AppBarChatGpt::barHeight);
        QCOMPARE(w->appBar()->width(), f.window()->width());
        // The body starts exactly where the bar ends, so a bar that overlaps the body or leaves a
        // gap fails here even if its own height is right.
        QCOMPARE(w->body()->y(), AppBarChatGpt::barHeight);
        // menu() is null outside library mode, which is why the checks that use it stay inside the
        // branch below.
        QCOMPARE(bool(w->menu()), isLibrary);
        const int bodyWidth = w->body()->width();
        if (isLibrary) {
            // The menu and the chat column share the width 2 : 7.
            QVERIFY(qAbs(w->menu()->width() - bodyWidth * 2 / 9) <= 1);
            // Both parts are rounded down, so one pixel of slack is allowed. For a body 1280 wide
            // the shares are 284 and 995, which add up to 1279, and the layout has to give the
            // spare pixel to one of them.
            QVERIFY(qAbs(w->chatColumn()->width() - bodyWidth * 7 / 9) <= 1);
            const bool menuFirstOnTheRight = lang == QLatin1String("ar");
            // In Arabic the layout is mirrored, so the menu lies to the right of the chat column;
            // in the other languages it lies to the left.
            QCOMPARE(w->menu()->x() > w->chatColumn()->x(), menuFirstOnTheRight);
            QCOMPARE(w->menu()->header()->text(), QStringLiteral("Writing"));
        } else {
            QCOMPARE(w->chatColumn()->width(), bodyWidth);
        }
        // The input box sits 8 under the chat area, 65 high.
        QCOMPARE(w->input()->y() - (w->chatArea()->y() + w->chatArea()->height()), ChatWindows::inputGap);
        QCOMPARE(w->input()->height(), 65);
        // QRect::bottom() is y + height - 1, hence the - 1: the box touches the lower edge of the
        // column with no margin.
        QCOMPARE(w->input()->geometry().bottom(), w->chatColumn()->height() - 1);
        QCOMPARE(f.state().isPrivate, isPrivate);
        QCOMPARE(f.state().isCustomLibrary, isLibrary);
    }

    void waitingElementByModeAndFlags_data()
    {
        QTest::addColumn<bool>("isPrivate");
        QTest::addColumn<bool>("isLibrary");
        QTest::addColumn<bool>("hasMessages");
        QTest::addColumn<QString>("busy");
        QTest::addColumn<int>("shows");
        // The enum goes through the data table as int, and the test converts shows() in the same
        // way before it compares.
        const int nothing = int(Loading::Shows::nothing), waiting = int(Loading::Shows::waiting),
                  regenerate = int(Loading::Shows::regenerate);
        QTest::newRow("smart, empty") << false << false << false << QString() << nothing;
        QTest::newRow("smart, messages") << false << false << true << QString() << regenerate;
        // A busy flag beats the regenerate button: the messages that give "regenerate" in the row
        // above give "waiting" here. Any one of the three flags is enough, in private mode as
        // well.
        QTest::newRow("smart, typing") << false << false << true << QStringLiteral("isTyping") << waiting;
        QTest::newRow("smart, transcribing") << false << false << false << QStringLiteral("isGetMassage") << waiting;
        QTest::newRow("smart, streaming") << false << false << true << QStringLiteral("isTypingFromStream") << waiting;
        // Private mode offers no regenerate button even with messages present; this is the one
        // difference from the smart and library rows.
        QTest::newRow("private, messages") << true << false << true << QString() << nothing;
        QTest::newRow("private, streaming") << true << false << true << QStringLiteral("isTypingFromStream") << waiting;
        QTest::newRow("library, messages") << false << true << true << QString() << regenerate;
        QTest::newRow("library, empty") << false << true << false << QString() << nothing;
    }
    void waitingElementByModeAndFlags()
    {
        QFETCH(bool, isPrivate);
        QFETCH(bool, isLibrary);
        QFETCH(bool, hasMessages);
        QFETCH(QString, busy);
        QFETCH(int, shows);
        ChatScreenFixture f(QStringLiteral("en"), isPrivate, isLibrary, QStringLiteral("Writing"));
        // isVisible() is true only when the parents are shown too, so the window has to be open
        // before the visibility checks below mean anything.
        QVERIFY(f.waitOpened());
        f.tapEvents();
        f.screen->render(f.stateWith([&](ChatState &s) {
            // The Regenerate button reads the smart assistant's list in every mode.
            s.massagesDorvi = hasMessages ? conversation(QStringLiteral("en")) : QList<ChatModelPtr>{};
            // The three names exclude each other, so a row sets at most one busy flag and shows
            // that this flag is enough by itself.
            s.isTyping = busy == QLatin1String("isTyping");
            s.isGetMassage = busy == QLatin1String("isGetMassage");
            s.isTypingFromStream = busy == QLatin1String("isTypingFromStream");
        }));
        Loading *loading = f.windows()->loading();
        QCOMPARE(int(loading->shows()), shows);
        QCOMPARE(loading->isVisible(), shows != int(Loading::Shows::nothing));
        ChatArea *area = f.windows()->chatArea();
        if (shows == int(Loading::Shows::waiting)) {
            QCOMPARE(loading->size(), Loading::waitingSize);
            // QRect::center() halves left + right, and right is left + width - 1. An area 1000
            // wide spans 0 to 999 with its centre at 499, which is 1000 / 2 - 1, while one 1001
            // wide has its centre at 500. The correction is therefore needed for even widths only.
            QCOMPARE(loading->geometry().center().x(), area->width() / 2 - (area->width() % 2 == 0 ? 1 : 0));
            // Two clicks must give two events: the mark neither hides nor disables itself after
            // the first, since only a new state changes what is shown.
            QTest::mouseClick(loading->stopMark(), Qt::LeftButton);
            QTest::mouseClick(loading->stopMark(), Qt::LeftButton);
            QCOMPARE(f.sentOf<CancelProcessApi>().size(), 2);
        }
        if (shows == int(Loading::Shows::regenerate)) {
            QCOMPARE(loading->regenerateButton()->text(), QStringLiteral("Regenerate"));
            QVERIFY(loading->geometry().bottom() < area->height());
            QTest::mouseClick(loading->regenerateButton(), Qt::LeftButton);
            const QList<SendMassage> sends = f.sentOf<SendMassage>();
            // A failed QCOMPARE returns from the test, so sends[0] is read only when there is
            // exactly one event.
            QCOMPARE(sends.size(), 1);
            // Regenerating sends a fixed request as a hidden message instead of repeating the last
            // question. The content is optional in the event, so the expected text has to be
            // wrapped as well.
            QCOMPARE(sends[0].content, std::optional<QString>(QStringLiteral("regenerate previous answer")));
            QVERIFY(sends[0].isHidden && !sends[0].isFromRecord && !sends[0].isRepeat && !sends[0].isForced
                    && !sends[0].isSystem);
        }
    }

    void dialogWinsOverToastAndTheFormStaysOpen()
    {
        ChatScreenFixture f(QStringLiteral("en"), false, true, QStringLiteral("Writing"));
        QVERIFY(f.waitOpened());
        ToastLayer &toasts = f.harness->context().toasts;
        // The state carries a dialog and a toast at once. The empty toast text checked below shows
        // that the dialog was chosen and the toast dropped, not queued behind it.
        f.screen->render(f.stateWith([](ChatState &s) {
            s.showDialog = DialogsInIntroPage::showDialog;
            s.errorMassageInToast = QStringLiteral("Process Canceled");
            s.endPointPath = QStringLiteral("Essay");
            s.matchesPrompt = {{QStringLiteral("Topic=Climate"), TypeWidgetDialogIntroPage::editText}};
        }));
        ContentDialog *form = f.screen->contentDialog();
        QVERIFY(form);
        QTRY_VERIFY(form->isVisible());
        QCOMPARE(toasts.currentText(), QString());
        QVERIFY(form->isModal());
        // Neither Escape nor a click outside closes it.
        QTest::keyClick(form, Qt::Key_Escape);
        // The key is sent to the field list as well, because a focused child receives Escape first
        // and could pass it on to the dialog by another way.
        QTest::keyClick(form->fieldList(), Qt::Key_Escape);
        QTest::mouseClick(f.window(), Qt::LeftButton, {}, QPoint(5, 5));
        // Even a direct close() is refused. Events are then processed so that a close which was
        // only queued would show up before the check.
        form->close();
        QCoreApplication::processEvents();
        QVERIFY(f.screen->contentDialog() && form->isVisible());
        // A toast alone shows; the same text again does not.
        f.screen->render(f.stateWith([](ChatState &s) { s.errorMassageInToast = QStringLiteral("Text Copied"); }));
        QCOMPARE(toasts.currentText(), QStringLiteral("Text Copied"));
        // This signal of the bloc is what takes the form down. The dialog may go later through the
        // event loop, so its absence is polled.
        emit f.screen->chatBloc().formCloseRequested();
        QTRY_VERIFY(!f.screen->contentDialog());
    }

    void toastTextOnlyWhenItChanges()
    {
        ChatScreenFixture f(QStringLiteral("ar"), false, true, QStringLiteral("Writing"));
        QVERIFY(f.waitOpened());
        ToastLayer &toasts = f.harness->context().toasts;
        f.screen->render(f.stateWith([](ChatState &s) { s.errorMassageInToast = QString(); }));
        QCOMPARE(toasts.currentText(), QString());
        // Kept in a variable so that the same state can be rendered twice; the second render is
        // the one that must stay silent.
        const ChatState withToast = f.stateWith([](ChatState &s) { s.errorMassageInToast = QStringLiteral("الرجاء إدخال سؤال"); });
        f.screen->render(withToast);
        QCOMPARE(toasts.currentText(), QStringLiteral("الرجاء إدخال سؤال"));
        QLabel *label = toasts.findChild<QLabel *>(QStringLiteral("toast"));
        // Qt reads eight digits as alpha first, so the leading ff makes the toast fully opaque.
        QVERIFY(label->styleSheet().contains(QStringLiteral("#ff444344")));
        QVERIFY(label->styleSheet().contains(QStringLiteral("font-size: 12px")));
        // Hidden by hand so that a second toast would be noticeable: currentText() is empty for a
        // hidden label, and it would return the text again if the next render showed it.
        label->hide();
        f.screen->render(withToast);
        QCOMPARE(toasts.currentText(), QString());
    }

    // The bin keeps to the left in Arabic and to the right in the other languages, away from the
    // side where mirrored layouts end.
    void deleteTargetAndFollower_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<bool>("fromLeft");
        QTest::newRow("ar") << QStringLiteral("ar") << true;
        QTest::newRow("en") << QStringLiteral("en") << false;
        QTest::newRow("tr") << QStringLiteral("tr") << false;
    }
    void deleteTargetAndFollower()
    {
        QFETCH(QString, lang);
        QFETCH(bool, fromLeft);
        ChatScreenFixture f(lang, false, false);
        QVERIFY(f.waitOpened());
        DeleteTarget *target = f.windows()->deleteTarget();
        QVERIFY(!target->isVisible());
        f.screen->render(f.stateWith([](ChatState &s) { s.isRecordAudio = true; }));
        QVERIFY(target->isVisible());
        const QSize win = f.window()->size();
        // In a window of 1280 by 800 this gives x = 1150, or 100 in Arabic, and y = 675.
        QCOMPARE(target->pos(), QPoint(fromLeft ? 100 : win.width() - 130, win.height() - 125));
        QCOMPARE(target->width(), DeleteTarget::outlinedSize);
        // The drop is judged by the bounds behind cancelIconKey, so they must equal what is
        // painted; otherwise the user would aim at one place and hit another.
        QCOMPARE(*f.state().cancelIconKey->bounds(), target->paintedBounds());
        f.screen->render(f.stateWith([](ChatState &s) {
            s.isRecordAudio = true;
            s.isInCancelAudio = true;
        }));
        QCOMPARE(target->width(), DeleteTarget::filledSize);
        MicFollower *follower = f.windows()->micFollower();
        // Recording alone does not show the follower. It appears with the first offset that comes
        // through the stream.
        QVERIFY(!follower->isVisible());
        // The icon is drawn centred on the point the engine tests against the bin, in window coordinates.
        const auto drawn = [&] { return QRectF(follower->mapTo(f.window(), QPoint()), QSizeF(follower->size())); };
        f.state().recordOffsetStream->add(QPointF(300, 400));
        QVERIFY(follower->isVisible());
        // The offset is a base point, not the centre of the icon: (300, 400) must put the centre
        // at (312, 445).
        QCOMPARE(drawn().center(), QPointF(300, 400) + QPointF(12, 45));
        // An offset far outside puts the centre at (-188, -155), and no part of the icon may reach
        // into the window.
        f.state().recordOffsetStream->add(QPointF(-200, -200));
        QVERIFY(!f.window()->rect().intersects(QRect(follower->mapTo(f.window(), QPoint()), follower->size())));
        f.screen->render(f.stateWith([](ChatState &s) { s.isRecordAudio = false; }));
        QVERIFY(!target->isVisible());
    }

    // Dragged so that the icon is seen on the bin, the engine counts the drop there; just beside it, not.
    void theFollowerIsSeenWhereTheDropCounts()
    {
        ChatScreenFixture f(QStringLiteral("en"), false, false);
        QVERIFY(f.waitOpened());
        f.screen->render(f.stateWith([](ChatState &s) { s.isRecordAudio = true; }));
        DeleteTarget *target = f.windows()->deleteTarget();
        MicFollower *follower = f.windows()->micFollower();
        const QPointF bin = target->paintedBounds().center();
        // The engine adds dropPoint to the offset before testing, so subtracting it here places
        // the tested point on the middle of the bin.
        const QPointF onTheBin = bin - MicFollower::dropPoint;
        // Sent as an event, not added to the stream directly as in the test above, because here
        // the engine itself has to decide whether the point is on the bin.
        f.screen->events().add(AddOffsetToStream{onTheBin});
        QTRY_VERIFY(f.state().isInCancelAudio);
        const QRectF seen(follower->mapTo(f.window(), QPoint()), QSizeF(follower->size()));
        QVERIFY(seen.contains(bin));
        f.screen->render(f.stateWith([](ChatState &s) { s.isRecordAudio = true; }));
        // The same point moved up by 38 must lie above the bin, so this offset has to clear
        // isInCancelAudio again.
        f.screen->events().add(AddOffsetToStream{onTheBin - QPointF(0, 38)});
        QTRY_VERIFY(!f.state().isInCancelAudio);
    }

    void backArrowReplacesTheStackWithHome()
    {
        // The route factory swaps the home screen for a plain label, so the test does not depend
        // on what the real one needs. Other routes still go to the application's own generator.
        ChatScreenFixture f(QStringLiteral("en"), false, false, {}, {1280, 800},
                            [](const RouteSettings &settings, AppContext &context) -> QWidget * {
                                if (settings.name == QLatin1String("/home_screen"))
                                    return new QLabel(QStringLiteral("home"));
                                return GenerateAppRouts::onGenerateRoute(settings, context);
                            });
        QVERIFY(f.screen);
        QCOMPARE(f.windows()->appBar()->backButton()->accessibleName(), QStringLiteral("Back"));
        // QPointer turns null when its object is destroyed, so both can be tested after the screen
        // is gone.
        QPointer<ChatGPT> screen = f.screen;
        QPointer<ChatBloc> bloc = &f.screen->chatBloc();
        QTest::mouseClick(f.windows()->appBar()->backButton(), Qt::LeftButton);
        Navigator &navigator = f.harness->app->navigator();
        QCOMPARE(navigator.currentRouteName(), QStringLiteral("/home_screen"));
        // One remaining route shows that the stack was replaced; pushing home on top of the chat
        // would leave more than one.
        QCOMPARE(navigator.count(), 1);
        // The screen may be deleted later by the event loop, hence the wait. The bloc is checked
        // without one, so it must not outlive the screen.
        QTRY_VERIFY(!screen);
        QVERIFY(!bloc);
        QVERIFY(f.harness->fakes.windowManager->calls.contains(QStringLiteral("maximize")));
    }

    void screenshots_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("mode");
        // Two languages and seven modes give 14 rows, with names such as "smart_ar"; the saved
        // picture for that row is chat_smart_ar.
        for (const QString lang : {QStringLiteral("ar"), QStringLiteral("en")})
            for (const QString mode : {QStringLiteral("smart"), QStringLiteral("private"), QStringLiteral("library"),
                                       QStringLiteral("streaming"), QStringLiteral("recording"), QStringLiteral("markdown"),
                                       QStringLiteral("markdown_table")})
                QTest::addRow("%s_%s", qPrintable(mode), qPrintable(lang)) << lang << mode;
    }
    void screenshots()
    {
        QFETCH(QString, lang);
        QFETCH(QString, mode);
        const bool ar = lang == QLatin1String("ar");
        // Only "private" and "library" change how the screen is opened. The other modes are smart
        // chats that differ in the state or messages given below.
        ChatScreenFixture f(lang, mode == QLatin1String("private"), mode == QLatin1String("library"),
                            ar ? QStringLiteral("الكتابة الإبداعية") : QStringLiteral("Creative writing"));
        QVERIFY(f.waitOpened());
        if (mode == QLatin1String("library")) {
            f.screen->render(f.stateWith([&](ChatState &s) {
                // The path has to agree with the menu: its second step, "Essays", is an entry of
                // level 1 in libraryMenu().
                s.path = {{s.massageCustomLibrary, true}, {QStringLiteral("Essays"), true}};
                s.elementsInMenu = libraryMenu();
                s.titleForChat = ar ? QStringLiteral("مقالة جدلية") : QStringLiteral("Argumentative essay");
                s.massagesDorvi = conversation(lang);
            }));
        } else if (mode == QLatin1String("markdown")) {
            f.screen->render(f.stateWith([&](ChatState &s) { s.massagesDorvi = markdownConversation(lang); }));
        } else if (mode == QLatin1String("markdown_table")) {
            f.screen->render(f.stateWith([&](ChatState &s) { s.massagesDorvi = longTableConversation(lang); }));
        } else if (mode == QLatin1String("streaming")) {
            // Set before the message is sent, so that the request meets it and the answer is still
            // being written when the picture is taken.
            f.standIn.setFault(QStringLiteral("/v1/chat/completions"), QStringLiteral("never-finish"));
            const QString sentence = ar ? QStringLiteral("هذه جملة طويلة من إجابة تكتب الآن كلمة بعد كلمة. ")
                                        : QStringLiteral("This is a long answer being written word after word. ");
            // SendMassage{} carries no content, so the text must be in the controller before the
            // event is added. The English sentence has 53 characters, which makes 3180 in all.
            f.state().textController->setText(sentence.repeated(60));
            f.screen->events().add(SendMassage{});
            MassageList *list = f.windows()->massageView()->list();
            // The live entry is checked first, since liveDocument() has something to show only
            // while one exists. More than 1000 characters are awaited so that the picture shows a
            // long answer in progress.
            QTRY_VERIFY(list->hasLiveEntry() && list->liveDocument()->text().size() > 1000);
        } else {
            // Smart, private and recording all come through here, so the recording bar is later
            // drawn over a screen that already has a real exchange.
            QVERIFY(f.ask(ar ? QStringLiteral("ما هي عاصمة فرنسا؟ https://example.com/paris")
                             : QStringLiteral("What is the capital of France? https://example.com/paris")));
        }
        if (mode == QLatin1String("recording")) {
            f.state().textController->setText(ar ? QStringLiteral("نص تحت الشريط") : QStringLiteral("text under the bar"));
            f.screen->render(f.stateWith([](ChatState &s) {
                s.isRecordAudio = true;
                s.timeRecord = QStringLiteral("0:12");
            }));
            // The button's geometry is relative to the input box, so it is mapped from there to
            // the window. The offset then lifts the follower up and to the left, where it does not
            // cover the button.
            const QRect mic = f.windows()->input()->micButton()->geometry();
            f.state().recordOffsetStream->add(QPointF(f.windows()->input()->mapTo(f.window(), mic.topLeft()) + QPoint(-60, -90)));
        }
        // The wait lets the event loop finish layout and painting, and the list is flushed after
        // it, right before the picture, so that updates still held back are included.
        QTest::qWait(300);
        f.windows()->massageView()->list()->flush();
        QVERIFY(f.screenshot(QStringLiteral("chat_%1_%2").arg(mode, lang)));
    }
};

// Supplies main() with an application object. The .moc file has to be included after the class
// because Q_OBJECT is used in a .cpp file.
QTEST_MAIN(TestChatScreen)
#include "tst_chat_screen.moc"
