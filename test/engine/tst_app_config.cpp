/*
 * Runs the window setup against a fake window manager that keeps the options it was given, its
 * current state and the list of calls in order. Nothing is drawn, so the guiless main at the end
 * is enough.
 */
#include "config/app/app_config.h"
#include "support/fake_plugins.h"

#include <QCoroTask>
#include <QtTest>

class TestAppConfig : public QObject {
    Q_OBJECT
private slots:
    void startupShapesTheWindow()
    {
        FakeWindowManager wm;
        AppConfig config(&wm);
        QCoro::waitFor(config.initialWindows());
        QCOMPARE(wm.options.size, QSize(600, 350));
        QCOMPARE(wm.options.minimumSize, QSize(600, 350));
        QVERIFY(wm.options.center);
        QVERIFY(wm.options.transparentBackground);
        QVERIFY(!wm.options.skipTaskbar);
        QCOMPARE(wm.options.title, QStringLiteral("Tolvik"));
        QVERIFY(wm.options.titleBarHidden);
        QVERIFY(!wm.options.windowButtonVisible);
        // The whole list is compared, so an added, missing or reordered call fails the case.
        // Resizing is switched off last, after the vertical maximize.
        QCOMPARE(wm.calls, (QStringList{"ensureInitialized", "waitUntilReadyToShow", "show", "focus",
                                        "maximize(vertical)", "setResizable(false)"}));
    }

    void everyOperationLeavesTheWindowFixed()
    {
        FakeWindowManager wm;
        AppConfig config(&wm);
        config.setSavedSize(QSize(1500, 900));

        // Set to true by hand before each operation, so a false afterwards can only come from that
        // operation.
        wm.resizable = true;
        QCoro::waitFor(config.setMaximize());
        QVERIFY(!wm.resizable);

        wm.resizable = true;
        wm.calls.clear();
        QCoro::waitFor(config.setSplashSize());
        QCOMPARE(wm.currentSize, QSize(600, 350));
        QVERIFY(!wm.resizable);

        wm.resizable = true;
        wm.calls.clear();
        QCoro::waitFor(config.setResizeAndMinimize());
        // The 1500x900 is the size given to setSavedSize above. The window is centred again after
        // setSize.
        QCOMPARE(wm.calls, (QStringList{"center", "maximize(vertical)", "setSize(1500x900)", "center", "setResizable(false)"}));
        QCOMPARE(wm.currentSize, QSize(1500, 900));
        QVERIFY(!wm.resizable);
    }
};

QTEST_GUILESS_MAIN(TestAppConfig)
#include "tst_app_config.moc"
