#include "chat_screen_fixture.h"
#include "feature/home/bloc/home_cubit.h"
#include "feature/home/view/home.h"
#include "feature/chat/view/components/icons_tap.h"
#include "feature/chat/view/components/massage_list.h"
#include "feature/chat/view/components/massages_view.h"
#include "feature/chat/view/components/send_massage.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QtTest>

namespace {

QByteArray homeConfig(const StandIn &standIn)
{
    return "[servers]\ncontentBaseUrl=" + standIn.baseUrl().toUtf8()
           + "\n[secrets]\nlibraryCipherKey=tolvik-demo-library-cipher-key32\nlibraryCipherIv=tolvik-demo-iv16\n"
             "[maker]\nname=Nordvik Studio\nwebAddress=https://nordvik.example\n";
}

QString describe(const QWidget *widget)
{
    return QStringLiteral("%1#%2").arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName());
}

// What a person can act on: buttons and anything that takes keyboard focus.
QList<QWidget *> controls(QWidget *root)
{
    QList<QWidget *> found;
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(root) || !widget->isEnabled() || widget->focusProxy())
            continue;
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
        if (!face || face->text(QAccessible::Name).trimmed().isEmpty())
            missing << describe(widget);
    }
    return missing;
}

// Tabs through the window from its first control and lists the controls never reached.
QStringList unreachable(QWidget *window, const QList<QWidget *> &wanted, const QList<QWidget *> &exempt)
{
    QSet<QWidget *> reached;
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        return {QStringLiteral("the window never became active")};
    QWidget *start = QApplication::focusWidget();
    for (int step = 0; step < 200; ++step) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_Tab);
        QWidget *now = QApplication::focusWidget();
        if (!now || (reached.contains(now) && now == start))
            break;
        if (!start)
            start = now;
        reached.insert(now);
    }
    QStringList missing;
    for (QWidget *widget : wanted) {
        if (!reached.contains(widget) && !exempt.contains(widget))
            missing << describe(widget);
    }
    return missing;
}

void addLanguages()
{
    QTest::addColumn<QString>("lang");
    for (const char *lang : {"ar", "en", "tr", "tw"})
        QTest::newRow(lang) << QString::fromLatin1(lang);
}

} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT

private slots:
    void homeControlsAreNamedAndReachable_data() { addLanguages(); }
    void homeControlsAreNamedAndReachable()
    {
        QFETCH(QString, lang);
        StandIn standIn;
        ScreenHarness h(lang, {}, {1280, 800}, homeConfig(standIn));
        h.app->navigator().pushNamed(QStringLiteral("/home_screen"));
        h.app->show();
        auto *home = qobject_cast<HomeScreen *>(h.app->navigator().currentWidget());
        QVERIFY(home);
        QTRY_VERIFY_WITH_TIMEOUT(home->homeCubit().state().dialogType == DialogType::loaded && !home->topDialog(),
                                 8000);
        const QList<QWidget *> found = controls(home);
        QVERIFY(!found.isEmpty());
        QVERIFY2(unnamed(found).isEmpty(), qPrintable(unnamed(found).join(u' ')));
        // The language menu's round toggle is a pointer target over the switcher, which Tab reaches.
        const QList<QWidget *> overSwitcher{home->findChild<QWidget *>(QStringLiteral("radialMenuToggle"))};
        const QStringList missed = unreachable(h.app.get(), found, overSwitcher);
        QVERIFY2(missed.isEmpty(), qPrintable(missed.join(u' ')));
    }

    void chatControlsAreNamedAndReachable_data()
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
    void chatControlsAreNamedAndReachable()
    {
        QFETCH(QString, lang);
        QFETCH(bool, isPrivate);
        QFETCH(bool, isLibrary);
        ChatScreenFixture f(lang, isPrivate, isLibrary, QStringLiteral("Writing"));
        QVERIFY(f.waitOpened());
        if (!isLibrary)
            QVERIFY(f.ask(QStringLiteral("What is the capital of France?")));
        const QList<QWidget *> found = controls(f.screen);
        QVERIFY(!found.isEmpty());
        QVERIFY2(unnamed(found).isEmpty(), qPrintable(unnamed(found).join(u' ')));
        // Recording is a press-and-hold gesture; everything else works from the keyboard.
        const QList<QWidget *> holdToRecord{f.windows()->input()->micButton()};
        const QStringList missed = unreachable(f.window(), found, holdToRecord);
        QVERIFY2(missed.isEmpty(), qPrintable(missed.join(u' ')));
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
            if (announced.value(announced.size() - 1) != list->accessibleDescription())
                announced << list->accessibleDescription();
        });
        announced << list->accessibleDescription();
        QVERIFY(f.ask(QStringLiteral("Tell me a long story")));
        QCOMPARE(announced.size(), 2);
        QCOMPARE(announced.last(), f.messages().last()->content);
    }
};

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
