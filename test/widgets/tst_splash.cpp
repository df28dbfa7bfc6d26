/*
 * Checks the splash screen's timing, its window changes and its layout. Starting the app puts the
 * splash on the navigator, and after its first frame the splash saves the maximized size and
 * shrinks the window. Later it restores that size and gives way to the home screen. A fake window
 * manager records the calls in order, so the tests can check their sequence and number without a
 * real desktop.
 */
#include "components/text_costom.h"
#include "config/app/app_config.h"
#include "config/app_controller/storg/app_storg.h"
#include "core/rensko_name/rensko_name.h"
#include "feature/splash/view/splash_screen.h"
#include "support/screen_harness.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QtTest>

namespace {
const QByteArray makerConfig = "[maker]\nname=Nordvik Studio\nwebAddress=https://nordvik.example\n";
}

// splashOf() casts the navigator's current page, so it gives null once another screen has taken
// the splash's place.
class TestSplash : public QObject {
    Q_OBJECT

    static SplashScreen *splashOf(ScreenHarness &h) { return qobject_cast<SplashScreen *>(h.app->navigator().currentWidget()); }

private slots:
    void leavesForHomeAfterFiveSecondsAndCannotGoBack()
    {
        ScreenHarness h(QStringLiteral("en"), {}, {1280, 800}, makerConfig);
        FakeWindowManager &wm = *h.fakes.windowManager;
        // Calls made while the harness was being built are dropped, so entry 0 is the first one
        // caused by start().
        wm.calls.clear();
        QElapsedTimer clock;
        // Started before the app, so the measured time covers the splash's whole stay and cannot
        // come out too short.
        clock.start();
        h.app->start();
        h.app->show();
        QVERIFY(splashOf(h));
        // The route maximizes the window before the splash is built.
        QCOMPARE(wm.calls.value(0), QStringLiteral("maximize"));

        // After its first frame the splash saves the maximized size once and shrinks the window.
        QTRY_VERIFY(splashOf(h) && splashOf(h)->isSizeSaved());
        QTRY_COMPARE(wm.currentSize, QSize(600, 350));
        // The size has to be saved before the shrink: 1920x1040 is the maximized window, and
        // saving later would keep 600x350.
        QCOMPARE(h.scope().appConfig().savedSize(), QSize(1920, 1040));
        // The shrink is set off by painting, so extra repaints must not set it off again.
        for (int i = 0; i < 3; ++i) {
            splashOf(h)->repaint();
            QCoreApplication::processEvents();
        }
        QCOMPARE(wm.calls.count(QStringLiteral("setSize(600x350)")), 1);

        // QTRY_COMPARE gives up after five seconds by default, too close to the splash's own stay,
        // so a longer limit is given.
        QTRY_COMPARE_WITH_TIMEOUT(h.app->navigator().currentRouteName(), QStringLiteral("/home_screen"), 9000);
        QVERIFY2(clock.elapsed() >= SplashScreen::durationMs, qPrintable(QString::number(clock.elapsed())));
        // Back to the saved size, centred and fixed, before the home screen.
        const qsizetype shrink = wm.calls.indexOf(QStringLiteral("setSize(600x350)"));
        // The count above proves that the shrink is in the list. With it at index n, the entry at
        // n + 1 is passed over and the five from n + 2 to n + 6 are compared, so a call in the
        // wrong order fails as surely as a lost one.
        QCOMPARE(wm.calls.mid(shrink + 2, 5), (QStringList{"center", "maximize(vertical)", "setSize(1920x1040)",
                                                             "center", "setResizable(false)"}));
        QVERIFY(!wm.resizable);
        // Home has replaced the splash and not been put on top of it, so there is nothing to go
        // back to.
        QCOMPARE(h.app->navigator().count(), 1);
        QVERIFY(!h.app->navigator().canPop());
    }

    // The stored keys are read when something first needs them: a locked keyring's prompt cannot hold
    // the splash.
    void leavesWithoutReadingTheStoredKeys()
    {
        ScreenHarness h(QStringLiteral("en"), {}, {1280, 800}, makerConfig, false);
        // The test asks only whether the key is loaded and never for the key itself, which could
        // cause the very read it is looking for.
        const AppStorg &storg = h.scope().appStorg();
        h.app->start();
        h.app->show();
        QTRY_VERIFY(splashOf(h)->isSizeSaved());
        QTRY_COMPARE_WITH_TIMEOUT(h.app->navigator().currentRouteName(), QStringLiteral("/home_screen"), 9000);
        QVERIFY(!storg.isApiKeyLoaded());
    }

    void laysOutLeftToRightInEveryLanguage_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::newRow("ar") << "ar";
        QTest::newRow("en") << "en";
    }
    // Arabic would normally mirror the layout, so the same fixed positions are expected for both
    // rows.
    void laysOutLeftToRightInEveryLanguage()
    {
        QFETCH(QString, lang);
        ScreenHarness h(lang, {}, AppConfig::splashSize, makerConfig);
        h.app->start();
        h.app->resize(AppConfig::splashSize);
        h.app->show();
        SplashScreen *splash = splashOf(h);
        QVERIFY(splash);
        // The positions below are worked out for a 600x350 window, so the resize has to be done
        // first.
        QTRY_COMPARE(splash->size(), AppConfig::splashSize);
        QCOMPARE(splash->layoutDirection(), Qt::LeftToRight);

        auto *logo = splash->findChild<QWidget *>(QStringLiteral("splashLogo"));
        auto *name = splash->findChild<RenskoName *>();
        // Centred from top to bottom by whole-number division: (350 - 215) / 2 is 67, with the
        // half pixel dropped.
        QCOMPARE(logo->geometry(), QRect(0, (350 - 215) / 2, 215, 215));
        QCOMPARE(name->x(), 215 + 2);
        QCOMPARE(name->y(), 110);

        auto *productBy = splash->findChild<TextCustom *>(QStringLiteral("splashProductBy"));
        auto *maker = splash->findChild<TextCustom *>(QStringLiteral("splashMakerName"));
        auto *web = splash->findChild<TextCustom *>(QStringLiteral("splashMakerWebAddress"));
        QCOMPARE(productBy->text(), QStringLiteral("Product by"));
        QCOMPARE(maker->text(), QStringLiteral("Nordvik Studio"));
        QCOMPARE(web->text(), QStringLiteral("https://nordvik.example"));
        QCOMPARE(maker->geometry().left(), 8);
        // QRect::bottom() is top + height - 1, so an 8 px margin in a height of 350 puts the last
        // row at 341. In the same way the web address ends at column 591 of 600.
        QCOMPARE(maker->geometry().bottom(), 350 - 8 - 1);
        QVERIFY(productBy->geometry().bottom() < maker->geometry().top());
        QCOMPARE(web->geometry().right(), 600 - 8 - 1);
        QCOMPARE(web->geometry().bottom(), 350 - 8 - 1);
        auto *by = splash->findChild<QLabel *>(QStringLiteral("splashBy"));
        QCOMPARE(by->text(), QStringLiteral("by"));
        QVERIFY(by->geometry().center().x() > 600 / 2);
        QVERIFY(by->geometry().top() > name->geometry().bottom());

        // Outside the rounded corners the transparent window shows through.
        const QImage shot = splash->grab().toImage();
        // The corner pixel lies outside the rounding and must be fully transparent, while (300,
        // 20), near the middle of the top edge, must be fully opaque.
        QCOMPARE(shot.pixelColor(0, 0).alpha(), 0);
        QVERIFY(shot.pixelColor(300, 20).alpha() == 255);
        QVERIFY(ScreenHarness::saveScreenshot(h.app.get(), QStringLiteral("splash_") + lang));
    }
};

QTEST_MAIN(TestSplash)
#include "tst_splash.moc"
