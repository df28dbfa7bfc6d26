#include "support/journey.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QUrl>
#include <QtTest>

namespace {

const QString archive = QStringLiteral("/frontend/web/files/tolvik-1.1.zip");

// The Range headers of the archive downloads, oldest first ("" for a whole-file request).
QStringList archiveRanges(Journey &journey)
{
    QStringList ranges;
    for (const QJsonValue &request : journey.requestsTo(archive))
        ranges << request[QStringLiteral("headers")][QStringLiteral("range")].toString();
    return ranges;
}

} // namespace

// A person accepts an update offer, pauses and resumes its download; the signed archive is unpacked
// and handed over to the desktop, and the app closes.
class TestJourneyUpdate : public QObject {
    Q_OBJECT
private slots:
    void offerDownloadPauseResumeHandOver()
    {
        Journey journey(/*offersUpdates=*/true);
        // 4 KiB every 60 ms: a few seconds for the archive, time enough to pause it.
        journey.standIn.setFault(archive, QStringLiteral("drip:60"));
        QVERIFY(journey.reachHome());
        AppUnderTest &app = journey.app;
        const QRect window = journey.window();
        const QPoint centre(window.width() / 2, window.height() / 2);

        // The offer: a title box in the accent colour, then Cancel and Update in reading order.
        QVERIFY(app.waitForColourIn(QRect(centre + QPoint(-140, -56), QSize(4, 16)), Colours::accent,
                                    QStringLiteral("journey_update_no_offer")));
        QVERIFY(journey.waitForDimmedHome());
        app.saveScreenshot(QStringLiteral("journey_update_offer"));
        app.clickAt(centre + QPoint(journey.isArabic() ? -69 : 69, 51));
        QVERIFY(journey.waitForRequests(archive, 1));

        // The download dialog: its pause control beside the cancel control under the progress ring.
        const QPoint pause = centre + QPoint(journey.isArabic() ? 26 : -26, 130);
        const QRect pauseFace(pause - QPoint(10, 10), QSize(20, 20));
        QVERIFY(app.waitForColourIn(pauseFace, 0xFFFFFFFF, QStringLiteral("journey_update_no_download"), 10000, 10));
        app.saveScreenshot(QStringLiteral("journey_update_downloading"));
        // The pause sign has a gap in its middle where the resume arrow is solid.
        auto showsResumeArrow = [&] { return qRed(app.pixelAt(pause)) > 200; };
        QVERIFY(!showsResumeArrow());
        app.clickAt(pause);
        QVERIFY2(QTest::qWaitFor(showsResumeArrow, 10000), "did not pause");
        app.saveScreenshot(QStringLiteral("journey_update_paused"));
        QVERIFY(app.openedByDesktop().isEmpty());
        QCOMPARE(archiveRanges(journey).size(), 1);

        app.clickAt(pause);
        QVERIFY2(QTest::qWaitFor([&] { return !showsResumeArrow(); }, 10000), "did not resume");
        // Resumed where it stopped: the next request asks for the rest only.
        QTRY_COMPARE_WITH_TIMEOUT(archiveRanges(journey).size(), 2, 10000);
        const QString range = archiveRanges(journey).last();
        QVERIFY2(range.startsWith(QStringLiteral("bytes=")) && !range.startsWith(QStringLiteral("bytes=0-")), qPrintable(range));
        app.saveScreenshot(QStringLiteral("journey_update_resumed"));

        // The signed archive is checked, unpacked and its named file handed to the desktop; the app closes.
        const QString notes = QDir(app.downloadsFolder()).filePath(QStringLiteral("updateFile/Tolvik-1.1/release-notes.txt"));
        if (!QTest::qWaitFor([&] { return !app.openedByDesktop().isEmpty(); }, 20000))
        {
            app.saveScreenshot(QStringLiteral("journey_update_no_hand_over"));
            qWarning().noquote() << app.output();
        }
        QCOMPARE(app.openedByDesktop(), QStringList{QUrl::fromLocalFile(notes).toString()});
        QVERIFY2(app.waitForExit(10000), "the window stayed open after the hand-over");
        QFile unpacked(notes);
        QVERIFY(unpacked.open(QIODevice::ReadOnly));
        QVERIFY(unpacked.readAll().startsWith("Tolvik 1.1\n"));
        QCOMPARE(journey.requestsTo(archive + QStringLiteral(".sig")).size(), 1);
    }

    // An archive the server refuses: the dialog offers only its red close mark, and Escape leaves it;
    // the home screen is usable again and nothing was handed over.
    void refusedDownloadLeavesWithEscape()
    {
        Journey journey(/*offersUpdates=*/true);
        journey.standIn.setFault(archive, QStringLiteral("status:404"));
        QVERIFY(journey.reachHome());
        AppUnderTest &app = journey.app;
        const QRect window = journey.window();
        const QPoint centre(window.width() / 2, window.height() / 2);
        QVERIFY(app.waitForColourIn(QRect(centre + QPoint(-140, -56), QSize(4, 16)), Colours::accent,
                                    QStringLiteral("journey_update_refused_no_offer")));
        QVERIFY(journey.waitForDimmedHome());
        app.clickAt(centre + QPoint(journey.isArabic() ? -69 : 69, 51));
        QVERIFY(journey.waitForRequests(archive, 1));

        // Alone in the row, the close mark sits in the middle under the ring.
        const QRect closeMark(centre + QPoint(-8, 122), QSize(16, 16));
        QVERIFY(app.waitForColourIn(closeMark, 0xFFE53935, QStringLiteral("journey_update_refused_no_close"), 10000, 40));
        app.saveScreenshot(QStringLiteral("journey_update_refused"));
        app.pressKey(QStringLiteral("Escape"));
        QVERIFY2(QTest::qWaitFor([&] { return qRed(app.pixelAt(journey.footBarSpot())) >= 0x20; }, 10000),
                 "the home screen stayed dimmed");
        app.saveScreenshot(QStringLiteral("journey_update_refused_left"));
        QVERIFY(app.openedByDesktop().isEmpty());
        QCOMPARE(journey.requestsTo(archive).size(), 1);
    }
};

QTEST_MAIN(TestJourneyUpdate)
#include "tst_journey_update.moc"
