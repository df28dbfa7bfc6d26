#include "support/app_under_test.h"

#include <QtTest>

// The real executable on the virtual display.
class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void opensItsWindowWithoutAConfiguration()
    {
        AppUnderTest app;
        QVERIFY(app.start());
        QVERIFY2(app.waitForWindow(), "no window appeared");
        // Maximized only for a moment before the splash shrinks it: wait for the splash, then for the working size.
        QTRY_COMPARE_WITH_TIMEOUT(app.windowGeometry().size(), QSize(600, 350), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(app.windowGeometry().width() > 600, 15000);
        const QImage shot = app.saveScreenshot(QStringLiteral("startup"));
        QVERIFY(!shot.isNull());
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
