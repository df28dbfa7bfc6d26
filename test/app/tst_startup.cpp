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
        QTRY_VERIFY_WITH_TIMEOUT(app.windowGeometry().width() > 600, 20000); // maximized once shown, and again past the splash
        const QImage shot = app.saveScreenshot(QStringLiteral("startup"));
        QVERIFY(!shot.isNull());
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
