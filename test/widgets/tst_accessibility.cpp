/*
 * Checks that the home and chat screens can be worked from the keyboard and read by a screen
 * reader. The screen tests collect the visible, enabled controls, require an accessible name for
 * each, then press Tab around the window and compare pictures of a control with and without the
 * focus. Collecting has to wait until the screen has settled, since a control that appears later
 * would not be in the list. Two further tests follow the focus through the template form and count
 * the changes of the text offered to a screen reader.
 */
#include "chat_screen_fixture.h"
#include "feature/home/bloc/home_cubit.h"
#include "feature/home/view/home.h"
#include "feature/chat/view/components/content_dialog.h"
#include "feature/chat/view/components/icons_tap.h"
#include "feature/chat/view/components/massage_list.h"
#include "feature/chat/view/components/massages_view.h"
#include "feature/chat/view/components/send_massage.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QAccessible>
#include <QtTest>

namespace {

QByteArray homeConfig(const StandIn &standIn)
{
    return "[servers]\ncontentBaseUrl=" + standIn.baseUrl().toUtf8()
           + "\n[secrets]\nlibraryCipherKey=tolvik-demo-library-cipher-key32\nlibraryCipherIv=tolvik-demo-iv16\n"
             "[maker]\nname=Nordvik Studio\nwebAddress=https://nordvik.example\n";
}

// Gives the text used in failure messages: a QPushButton with the object name "ok" becomes
// "QPushButton#ok", and one without a name ends in a bare "#".
QString describe(const QWidget *widget)
{
    return QStringLiteral("%1#%2").arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName());
}

// What a person can act on: buttons and anything that takes keyboard focus.
QList<QWidget *> controls(QWidget *root)
{
    QList<QWidget *> found;
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        // isVisibleTo asks about visibility relative to root, so the answer does not depend on
        // root itself being on screen. A widget with a focus proxy is passed over because the
        // proxy takes the focus in its place; the proxy is collected in its own right when it lies
        // under root.
        if (!widget->isVisibleTo(root) || !widget->isEnabled() || widget->focusProxy())
            continue;
        // Buttons count whatever their focus policy, so one that refuses Tab is still collected
        // and later shows up as unreachable. Other widgets need the TabFocus bit, which
        // StrongFocus and WheelFocus also contain.
        if (qobject_cast<QAbstractButton *>(widget) || (widget->focusPolicy() & Qt::TabFocus))
            found << widget;
    }
    return found;
}

QStringList unnamed(const QList<QWidget *> &widgets)
{
    QStringList missing;
    for (QWidget *widget : widgets) {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
        // A name made only of spaces counts as no name, and so does a widget for which Qt has no
        // accessible interface.
        if (!face || face->text(QAccessible::Name).trimmed().isEmpty())
            missing << describe(widget);
    }
    return missing;
}

// Both lists hold describe() texts ready for a failure message; two empty lists mean the walk
// found nothing to report.
struct TabWalk {
    QStringList unreachable;  // controls Tab never reached
    QStringList unmarked;     // controls that look the same with and without the keyboard focus
};

// The control as it looks in its window, a little margin included, whatever is drawn over it.
QImage look(QWidget *window, QWidget *widget)
{
    // The window is grabbed instead of the widget, so a focus mark painted by a parent or a
    // neighbour is in the picture too. With four pixels added on each side, a 100 by 30 control
    // gives an area of 108 by 38.
    const QRect area(widget->mapTo(window, QPoint()), widget->size());
    return window->grab(area.adjusted(-4, -4, 4, 4)).toImage();
}

// Tabs through the window once round, from its first control.
TabWalk walkTabs(QWidget *window, const QList<QWidget *> &wanted, const QList<QWidget *> &exempt)
{
    TabWalk walk;
    QHash<QWidget *, QImage> focusedLook;
    window->activateWindow();
    // Key focus needs an active window. A failure here is returned as an unreachable entry, so the
    // caller's ordinary check reports it.
    if (!QTest::qWaitForWindowActive(window))
        return {{QStringLiteral("the window never became active")}, {}};
    // May be null when nothing has the focus yet; the first control that Tab reaches then becomes
    // the start.
    QWidget *start = QApplication::focusWidget();
    // The limit ends the walk if Tab gets caught in a loop that never comes back to the start.
    for (int step = 0; step < 200; ++step) {
        QWidget *before = QApplication::focusWidget();
        QTest::keyClick(before ? before : window, Qt::Key_Tab);
        QWidget *now = QApplication::focusWidget();
        // The focus has just left this control, so a picture equal to the one taken while it was
        // focused means that no mark is visible. A control without an earlier picture is not
        // judged.
        if (before && focusedLook.contains(before) && look(window, before) == focusedLook.value(before))
            walk.unmarked << describe(before);
        // Stops at the start only once the start has its own picture. For controls A, B and C with
        // A focused beforehand, that takes six Tabs: B, C, A, B, C, A. With no focus beforehand it
        // takes four: A, B, C, A.
        if (!now || (focusedLook.contains(now) && now == start))
            break;
        if (!start)
            start = now;
        focusedLook.insert(now, look(window, now));
    }
    // The exemption covers reachability only; an exempt control that Tab does reach must still
    // show a focus mark.
    for (QWidget *widget : wanted) {
        if (!focusedLook.contains(widget) && !exempt.contains(widget))
            walk.unreachable << describe(widget);
    }
    // A second time round can list the same control again.
    walk.unmarked.removeDuplicates();
    return walk;
}

void addLanguages()
{
    // The column name has to match the name given to QFETCH in the test, and the language code
    // doubles as the row's tag.
    QTest::addColumn<QString>("lang");
    for (const char *lang : {"ar", "en", "tr", "tw"})
        QTest::newRow(lang) << QString::fromLatin1(lang);
}

} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT

private slots:
    void homeControlsAreNamedReachableAndMarked_data() { addLanguages(); }
    void homeControlsAreNamedReachableAndMarked()
    {
        QFETCH(QString, lang);
        StandIn standIn;
        ScreenHarness h(lang, {}, {1280, 800}, homeConfig(standIn));
        h.app->navigator().pushNamed(QStringLiteral("/home_screen"));
        h.app->show();
        auto *home = qobject_cast<HomeScreen *>(h.app->navigator().currentWidget());
        QVERIFY(home);
        // Controls are collected only after the content has loaded and no dialog lies on top.
        QTRY_VERIFY_WITH_TIMEOUT(home->homeCubit().state().dialogType == DialogType::loaded && !home->topDialog(),
                                 8000);
        const QList<QWidget *> found = controls(home);
        QVERIFY(!found.isEmpty());
        QVERIFY2(unnamed(found).isEmpty(), qPrintable(unnamed(found).join(u' ')));
        // The language menu's round toggle is a pointer target over the switcher, which Tab reaches.
        const QList<QWidget *> overSwitcher{home->findChild<QWidget *>(QStringLiteral("radialMenuToggle"))};
        // findChild gives null if there is no such toggle; the exempt list then matches none of
        // the controls.
        const TabWalk walk = walkTabs(h.app.get(), found, overSwitcher);
        QVERIFY2(walk.unreachable.isEmpty(), qPrintable(walk.unreachable.join(u' ')));
        QVERIFY2(walk.unmarked.isEmpty(), qPrintable(walk.unmarked.join(u' ')));
    }

    // Three modes in four languages make twelve rows, and no row is both private and library.
    void chatControlsAreNamedReachableAndMarked_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<bool>("isPrivate");
        QTest::addColumn<bool>("isLibrary");
        for (const char *lang : {"ar", "en", "tr", "tw"}) {
            QTest::addRow("smart %s", lang) << QString::fromLatin1(lang) << false << false;
            QTest::addRow("private %s", lang) << QString::fromLatin1(lang) << true << false;
            QTest::addRow("library %s", lang) << QString::fromLatin1(lang) << false << true;
        }
    }
    void chatControlsAreNamedReachableAndMarked()
    {
        QFETCH(QString, lang);
        QFETCH(bool, isPrivate);
        QFETCH(bool, isLibrary);
        ChatScreenFixture f(lang, isPrivate, isLibrary, QStringLiteral("Writing"));
        QVERIFY(f.waitOpened());
        // Outside the library a question is asked first, so the controls are collected from a chat
        // that already has an exchange in it.
        if (!isLibrary)
            QVERIFY(f.ask(QStringLiteral("What is the capital of France?")));
        const QList<QWidget *> found = controls(f.screen);
        QVERIFY(!found.isEmpty());
        QVERIFY2(unnamed(found).isEmpty(), qPrintable(unnamed(found).join(u' ')));
        // Recording is a press-and-hold gesture; everything else works from the keyboard.
        const QList<QWidget *> holdToRecord{f.windows()->input()->micButton()};
        const TabWalk walk = walkTabs(f.window(), found, holdToRecord);
        QVERIFY2(walk.unreachable.isEmpty(), qPrintable(walk.unreachable.join(u' ')));
        QVERIFY2(walk.unmarked.isEmpty(), qPrintable(walk.unmarked.join(u' ')));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // The row tag becomes part of the picture's name, with spaces replaced: "smart en" gives
        // keyboard_focus_smart_en.
        QVERIFY(f.screenshot(QStringLiteral("keyboard_focus_%1").arg(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_'))));
    }

    // The template form opens with the first field ready for typing; Tab goes through the fields in order,
    // then Cancel and Done.
    void templateFormStartsInItsFirstField()
    {
        ChatScreenFixture f(QStringLiteral("en"), false, true, QStringLiteral("Writing"));
        QVERIFY(f.waitOpened());
        f.screen->render(f.stateWith([](ChatState &s) {
            s.showDialog = DialogsInIntroPage::showDialog;
            s.endPointPath = QStringLiteral("Essay");
            s.matchesPrompt = {{QStringLiteral("Topic=Climate"), TypeWidgetDialogIntroPage::editText},
                               {QStringLiteral("Target Language=French"), TypeWidgetDialogIntroPage::dropDownLang},
                               {QStringLiteral("Tone=Friendly"), TypeWidgetDialogIntroPage::editText}};
        }));
        ContentDialog *form = f.screen->contentDialog();
        QVERIFY(form);
        QTRY_VERIFY(form->isVisible() && form->isActiveWindow());
        QList<QWidget *> expected;
        for (QWidget *field : form->fields())
            expected << field->focusProxy();
        expected.append({form->cancelButton(), form->doneButton()});
        QTRY_COMPARE(QApplication::focusWidget(), expected.first());
        // Nothing is cleared or clicked first, and the result must be exactly "Oceans", so the
        // "Climate" from the prompt must not remain in the text.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Oceans"));
        QCOMPARE(form->controllers().first()->text(), QStringLiteral("Oceans"));
        for (QWidget *next : expected.mid(1)) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
    }

    // A screen reader hears the whole answer once, when it is complete, not piece by piece.
    void completedAnswerIsAnnouncedOnce()
    {
        ChatScreenFixture f(QStringLiteral("en"), false, false);
        QVERIFY(f.waitOpened());
        MassageList *list = f.windows()->massageView()->list();
        QStringList announced;
        // Connected after the screen, so each state is read once the screen has shown it.
        connect(&f.screen->chatBloc(), &ChatBloc::stateChanged, list, [&] {
            // Only a changed description is added, so repeated states with the same text do not
            // count.
            if (announced.value(announced.size() - 1) != list->accessibleDescription())
                announced << list->accessibleDescription();
        });
        announced << list->accessibleDescription();
        QVERIFY(f.ask(QStringLiteral("Tell me a long story")));
        // One entry is the description from before the question, the other the finished answer. A
        // partly written answer appearing on the way would make it three or more.
        QCOMPARE(announced.size(), 2);
        QCOMPARE(announced.last(), f.messages().last()->content);
    }
};

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
