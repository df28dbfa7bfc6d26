/*
 * Asks onGenerateRoute for pages by name and checks the widget it returns as well as the calls it
 * makes on the fake window manager. A known name gives its page; any other tried here gives null
 * and leaves the window alone.
 */
#include "config/routes/generate_routes.h"
#include "feature/home/view/home.h"
#include "feature/splash/view/splash_screen.h"
#include "support/screen_harness.h"

#include <QtTest>

class TestRoutes : public QObject {
    Q_OBJECT
private slots:
    void namesGiveTheirPages()
    {
        ScreenHarness h(QStringLiteral("en"));
        FakeWindowManager &wm = *h.fakes.windowManager;

        wm.calls.clear();
        // The unique_ptr owns the page and, declared after the harness, deletes it first.
        std::unique_ptr<QWidget> splash(GenerateAppRouts::onGenerateRoute({QStringLiteral("/"), {}}, h.context()));
        QVERIFY(qobject_cast<SplashScreen *>(splash.get()));
        QCOMPARE(wm.calls, (QStringList{"maximize", "setResizable(false)"}));

        // Cleared so that the splash route's calls don't count against the home route.
        wm.calls.clear();
        std::unique_ptr<QWidget> home(
            GenerateAppRouts::onGenerateRoute({QStringLiteral("/home_screen"), {}}, h.context()));
        QVERIFY(qobject_cast<HomeScreen *>(home.get()));
        QVERIFY(wm.calls.isEmpty());
    }

    void unknownNamesGiveNoPage_data()
    {
        QTest::addColumn<QString>("name");
        // Names must match exactly: neither case nor a trailing slash is forgiven.
        QTest::newRow("unknown") << "/settings";
        QTest::newRow("case differs") << "/Home_Screen";
        QTest::newRow("empty") << "";
        QTest::newRow("trailing slash") << "/home_screen/";
    }
    void unknownNamesGiveNoPage()
    {
        QFETCH(QString, name);
        ScreenHarness h(QStringLiteral("en"));
        h.fakes.windowManager->calls.clear();
        QVERIFY(!GenerateAppRouts::onGenerateRoute({name, {}}, h.context()));
        QVERIFY(h.fakes.windowManager->calls.isEmpty());
    }
};

QTEST_MAIN(TestRoutes)
#include "tst_routes.moc"
