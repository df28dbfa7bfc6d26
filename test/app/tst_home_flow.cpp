#include "support/app_under_test.h"
#include "support/stand_in.h"

#include <QElapsedTimer>
#include <QFile>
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

bool isColour(const QImage &image, QPoint at, QRgb colour)
{
    return image.valid(at) && (image.pixel(at) & 0xFFFFFF) == (colour & 0xFFFFFF);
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
        QTRY_VERIFY_WITH_TIMEOUT(requestsFor(standIn, QStringLiteral("/web/Data/rensko_ar.json")) == 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(isColour(app.screenshot(), footBarSpot, 0xFF272727), 10000);
        app.saveScreenshot(QStringLiteral("app_home_ar"));

        // Arabic: the switcher and the language menu sit in the bottom-right corner.
        const QPoint switcher(window.width() - 37, window.height() - 25);
        const QPoint english(switcher.x() - 50, switcher.y());
        app.clickAt(switcher);
        QTRY_VERIFY_WITH_TIMEOUT(isColour(app.screenshot(), english + QPoint(0, 12), 0xFF3F3F3F), 5000);
        app.saveScreenshot(QStringLiteral("app_language_menu_ar"));
        app.clickAt(english);

        QTRY_VERIFY_WITH_TIMEOUT(requestsFor(standIn, QStringLiteral("/web/Data/rensko.json")) == 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(isColour(app.screenshot(), footBarSpot, 0xFF272727), 10000);
        // English: the switcher moved to the bottom-left corner.
        QTRY_VERIFY(isColour(app.screenshot(), QPoint(37, window.height() - 25 + 12), 0xFF3F3F3F));
        app.saveScreenshot(QStringLiteral("app_home_en"));

        QFile box(app.dataFolder() + QStringLiteral("/appConfig.json"));
        QVERIFY2(box.open(QIODevice::ReadOnly), qPrintable(box.fileName()));
        QCOMPARE(QJsonDocument::fromJson(box.readAll()).object().value(QStringLiteral("langKey")).toString(),
                 QStringLiteral("en"));
    }
};

QTEST_MAIN(TestHomeFlow)
#include "tst_home_flow.moc"
