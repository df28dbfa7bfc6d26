#include "support/app_under_test.h"
#include "support/stand_in.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

int requestsFor(StandIn &standIn, const QString &path)
{
    int count = 0;
    for (const QJsonValue &request : standIn.requests())
        count += request.toObject().value(QStringLiteral("path")).toString() == path;
    return count;
}

// One pixel of the app's window, read from the screen (cheap enough to poll).
QRgb pixelAt(const AppUnderTest &app, QPoint at)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    const QPoint global = app.windowGeometry().topLeft() + at;
    return screen ? screen->grabWindow(0, global.x(), global.y(), 1, 1).toImage().pixel(0, 0) : 0;
}

bool isColour(const AppUnderTest &app, QPoint at, QRgb colour)
{
    return (pixelAt(app, at) & 0xFFFFFF) == (colour & 0xFFFFFF);
}

// The foot bar's colour under the dim layer of an open dialog.
bool isDimmed(const AppUnderTest &app, QPoint at)
{
    return qRed(pixelAt(app, at)) < 0x20;
}

// Waits until the window shows `colour` at `at`; on a timeout keeps what it showed for a person to look at.
bool waitForColour(const AppUnderTest &app, QPoint at, QRgb colour, const QString &failureShot, int timeoutMs = 10000)
{
    if (QTest::qWaitFor([&] { return isColour(app, at, colour); }, timeoutMs))
        return true;
    app.saveScreenshot(failureShot);
    return false;
}

} // namespace

// The real executable: splash, home screen, language switch.
class TestHomeFlow : public QObject {
    Q_OBJECT
private slots:
    void splashThenHomeThenAnotherLanguage()
    {
        StandIn standIn;
        QVERIFY(standIn.isRunning());
        AppUnderTest app(QStringLiteral("[servers]\ncontentBaseUrl=%1\n[secrets]\n"
                                        "libraryCipherKey=tolvik-demo-library-cipher-key32\nlibraryCipherIv=tolvik-demo-iv16\n"
                                        "[maker]\nname=Nordvik Studio\nwebAddress=https://nordvik.example\n"
                                        "rightsNotice=© Nordvik Studio\n")
                             .arg(standIn.baseUrl()));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(app.start());
        QVERIFY2(app.waitForWindow(), "no window appeared");

        QTRY_COMPARE_WITH_TIMEOUT(app.windowGeometry().size(), QSize(600, 350), 10000);
        QVERIFY(!app.saveScreenshot(QStringLiteral("app_splash")).isNull());
        QTRY_VERIFY_WITH_TIMEOUT(app.windowGeometry().width() > 600, 15000);
        QVERIFY2(clock.elapsed() >= 5000, qPrintable(QString::number(clock.elapsed())));
        const QRect window = app.windowGeometry();

        // The library loads behind the loading dialog, which dims the foot bar while it is open.
        const QPoint footBarSpot(window.width() / 3, window.height() - 45);
        // The request goes out once the dialog is up; a dark bar before it may be a frame not yet drawn.
        QTRY_VERIFY_WITH_TIMEOUT(requestsFor(standIn, QStringLiteral("/web/Data/rensko_ar.json")) == 1, 10000);
        QVERIFY(QTest::qWaitFor([&] { return isDimmed(app, footBarSpot); }, 10000)); // a passing state
        QVERIFY(waitForColour(app, footBarSpot, 0xFF272727, QStringLiteral("app_home_ar_unexpected")));
        app.saveScreenshot(QStringLiteral("app_home_ar"));

        // Arabic: the switcher and the language menu sit in the bottom-right corner.
        const QPoint switcher(window.width() - 37, window.height() - 25);
        const QPoint english(switcher.x() - 50, switcher.y());
        app.clickAt(switcher);
        QVERIFY(waitForColour(app, english + QPoint(0, 12), 0xFF3F3F3F, QStringLiteral("app_language_menu_unexpected")));
        app.saveScreenshot(QStringLiteral("app_language_menu_ar"));
        app.clickAt(english);

        QTRY_VERIFY_WITH_TIMEOUT(requestsFor(standIn, QStringLiteral("/web/Data/rensko.json")) == 1, 10000);
        QVERIFY(QTest::qWaitFor([&] { return isDimmed(app, footBarSpot); }, 10000));
        QVERIFY(waitForColour(app, footBarSpot, 0xFF272727, QStringLiteral("app_home_en_unexpected")));
        // English: the switcher moved to the bottom-left corner.
        QVERIFY(waitForColour(app, QPoint(37, window.height() - 25 + 12), 0xFF3F3F3F,
                              QStringLiteral("app_home_en_unexpected")));
        app.saveScreenshot(QStringLiteral("app_home_en"));

        QFile box(app.dataFolder() + QStringLiteral("/appConfig.json"));
        QVERIFY2(box.open(QIODevice::ReadOnly), qPrintable(box.fileName()));
        QCOMPARE(QJsonDocument::fromJson(box.readAll()).object().value(QStringLiteral("langKey")).toString(),
                 QStringLiteral("en"));
    }
};

QTEST_MAIN(TestHomeFlow)
#include "tst_home_flow.moc"
