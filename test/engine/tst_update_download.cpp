#include "core/update/download_manager.h"
#include "support/stand_in.h"
#include "support/update_test_support.h"

#include <QFile>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// An upper bound for the polled waits: they return as soon as the condition holds, so a passing
// run rarely comes near it.
constexpr int transferTimeoutMs = 30000;
const QString archivePath = QStringLiteral("/frontend/web/files/download-test.zip");

// An unreadable file and an empty one both give an empty array. Comparing with the archive still
// tells success from failure, because the archive is never empty.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The Range headers the stand-in saw for the archive, in order ("" for a request without one).
QStringList rangesSeen(StandIn &standIn)
{
    QStringList ranges;
    for (const QJsonValue &request : standIn.requests()) {
        // Matching both path and method leaves out requests for other files and non-GET requests,
        // so the list's length is the number of times the archive was asked for.
        if (request[QStringLiteral("path")].toString() == archivePath && request[QStringLiteral("method")].toString() == QLatin1String("GET"))
            ranges << request[QStringLiteral("headers")][QStringLiteral("range")].toString();
    }
    return ranges;
}

} // namespace

class TestUpdateDownload : public QObject {
    Q_OBJECT
    StandIn standIn;
    QByteArray archive;
    QTemporaryDir dir;
    QNetworkAccessManager network;

    QString url() const { return standIn.baseUrl() + archivePath; }
    QString target() const { return dir.filePath(QStringLiteral("updateFile.zip")); }

private slots:
    void initTestCase()
    {
        QVERIFY(standIn.isRunning());
        // 256 KiB, a multiple of four, since the generator fills whole 32-bit words: 262144 / 4 =
        // 65536 of them. The fixed seed gives the same bytes in every run.
        archive.resize(256 * 1024);
        QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(archive.data()), archive.size() / 4);
    }

    void init()
    {
        // The reset comes first, because it would otherwise undo the publishing. It also empties
        // the request log, which the tests count from zero.
        standIn.reset();
        QVERIFY(publishOnStandIn(standIn, archivePath, archive, QStringLiteral("none")));
        QFile::remove(target());
        // A part left by an earlier test could turn a fresh download into a resumed one and change
        // the expected Range headers.
        QFile::remove(target() + QStringLiteral(".part"));
    }

    void downloadsWholeFile()
    {
        DownloadManager manager(network);
        QVERIFY(manager.addDownload(url(), target()));
        DownloadTask *task = manager.task(url());
        QVERIFY(task);
        QList<double> progress;
        connect(&task->progress(), &RealNotifier::changed, this, [&progress](double p) { progress << p; });
        QTRY_COMPARE_WITH_TIMEOUT(task->status().value(), DownloadStatus::completed, transferTimeoutMs);
        QCOMPARE(fileBytes(target()), archive);
        QVERIFY(!QFile::exists(task->partPath()));
        QCOMPARE(progress.last(), 1.0);
        QVERIFY(std::is_sorted(progress.begin(), progress.end()));
        // One entry, and an empty one: the archive was fetched in a single request that asked for
        // no range.
        QCOMPARE(rangesSeen(standIn), QStringList{QString()});
    }

    // Pause keeps the part on disk; resume asks for the rest only, or takes the whole body again from a
    // server that ignores ranges. Either way the file ends byte for byte as published.
    void pauseThenResume_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("with ranges") << "drip:15";
        QTest::newRow("server without ranges") << "drip:15,norange";
    }

    void pauseThenResume()
    {
        QFETCH(QString, fault);
        standIn.setFault(archivePath, fault);
        DownloadManager manager(network);
        QVERIFY(manager.addDownload(url(), target()));
        DownloadTask *task = manager.task(url());
        // Progress runs from 0 to 1 here, so at 0.2 about 52 KB of the 256 KiB have arrived:
        // enough to leave a part, with most of the body still to come.
        QTRY_VERIFY_WITH_TIMEOUT(task->progress().value() > 0.2, transferTimeoutMs);
        manager.pause(url());
        QCOMPARE(task->status().value(), DownloadStatus::paused);
        // Read after the pause, when the part no longer grows. The resumed request must start at
        // exactly this size.
        const qint64 kept = QFileInfo(task->partPath()).size();
        QVERIFY(kept > 0 && kept < archive.size());
        QVERIFY(!QFile::exists(target()));

        manager.resume(url());
        QCOMPARE(task->status().value(), DownloadStatus::running);
        QTRY_COMPARE_WITH_TIMEOUT(task->status().value(), DownloadStatus::completed, transferTimeoutMs);
        QCOMPARE(fileBytes(target()), archive);
        const QStringList ranges = rangesSeen(standIn);
        QCOMPARE(ranges.size(), 2);
        QCOMPARE(ranges[0], QString());
        // With 60000 bytes kept, the header must read "bytes=60000-". It is sent in both rows, as
        // the client can't know beforehand that a server ignores ranges.
        QCOMPARE(ranges[1], QStringLiteral("bytes=%1-").arg(kept));
    }

    // A body that ends early is a failure, never a completed file; what arrived is kept for the retry.
    void interruptedBodyFailsAndResumes_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("shorter than its length") << "short";
        QTest::newRow("connection dropped halfway") << "cut";
    }

    void interruptedBodyFailsAndResumes()
    {
        QFETCH(QString, fault);
        standIn.setFault(archivePath, fault);
        DownloadManager manager(network);
        QVERIFY(manager.addDownload(url(), target()));
        DownloadTask *task = manager.task(url());
        QTRY_COMPARE_WITH_TIMEOUT(task->status().value(), DownloadStatus::failed, transferTimeoutMs);
        QVERIFY(!QFile::exists(target()));
        QVERIFY(task->progress().value() < 1.0);
        const qint64 kept = QFileInfo(task->partPath()).size();
        // Zero is allowed: how much reaches the disk before the break isn't fixed.
        QVERIFY(kept < archive.size());

        // The fault is lifted before the resume, so the second request can run to its end.
        standIn.setFault(archivePath, QString());
        manager.resume(url());
        QTRY_COMPARE_WITH_TIMEOUT(task->status().value(), DownloadStatus::completed, transferTimeoutMs);
        QCOMPARE(fileBytes(target()), archive);
        // With nothing kept there is no offset to ask for, so the header is checked only when a
        // part existed.
        if (kept > 0)
            QCOMPARE(rangesSeen(standIn).last(), QStringLiteral("bytes=%1-").arg(kept));
    }

    void cancelRemovesThePart()
    {
        standIn.setFault(archivePath, QStringLiteral("drip:15"));
        DownloadManager manager(network);
        QVERIFY(manager.addDownload(url(), target()));
        // A guarded pointer, because cancelling ends the task's life. It turns null once the task
        // is destroyed, which the last line waits for.
        QPointer<DownloadTask> task = manager.task(url());
        QTRY_VERIFY_WITH_TIMEOUT(task->progress().value() > 0.1, transferTimeoutMs);
        // Copied out now, since the task can't be asked once it is cancelled.
        const QString part = task->partPath();
        QVERIFY(QFile::exists(part));
        manager.cancel(url());
        QVERIFY(!QFile::exists(part));
        QVERIFY(!QFile::exists(target()));
        // The manager forgets the task at once, while the object itself may be deleted later from
        // the event loop; hence the poll below.
        QVERIFY(!manager.task(url()));
        QTRY_VERIFY(!task);
    }

    void missingArchiveFails()
    {
        DownloadManager manager(network);
        QVERIFY(manager.addDownload(standIn.baseUrl() + QStringLiteral("/frontend/web/files/none.zip"), target()));
        DownloadTask *task = manager.task(standIn.baseUrl() + QStringLiteral("/frontend/web/files/none.zip"));
        QTRY_COMPARE_WITH_TIMEOUT(task->status().value(), DownloadStatus::failed, transferTimeoutMs);
        QVERIFY(!QFile::exists(target()));
    }

    void addingAgainStartsOver()
    {
        standIn.setFault(archivePath, QStringLiteral("drip:15"));
        DownloadManager manager(network);
        QVERIFY(manager.addDownload(url(), target()));
        // The task is looked up anew at each use, because adding the same address again may
        // replace it.
        QTRY_VERIFY_WITH_TIMEOUT(manager.task(url())->progress().value() > 0.1, transferTimeoutMs);
        manager.pause(url());
        standIn.setFault(archivePath, QString());
        QVERIFY(manager.addDownload(url(), target()));
        QTRY_COMPARE_WITH_TIMEOUT(manager.task(url())->status().value(), DownloadStatus::completed, transferTimeoutMs);
        QCOMPARE(fileBytes(target()), archive);
        // The paused part was there to continue from, yet the second add asks for the whole body:
        // no Range header.
        QCOMPARE(rangesSeen(standIn).last(), QString());
    }

    void onlyWebAddressesAreDownloaded()
    {
        DownloadManager manager(network);
        // Refusal shows in the return value, before any task exists. An address with another
        // scheme and an empty one are both turned down.
        QVERIFY(!manager.addDownload(QStringLiteral("file:///etc/hostname"), target()));
        QVERIFY(!manager.addDownload(QString(), target()));
        QVERIFY(!manager.task(QString()));
    }
};

QTEST_GUILESS_MAIN(TestUpdateDownload)
#include "tst_update_download.moc"
