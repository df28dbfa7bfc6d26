#include "core/update/auto_update_cubit.h"
#include "support/stand_in.h"
#include "support/update_test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>
#include <memory>

namespace {

// The longest a polled wait may last. It has to exceed the limits in testLimits(), so that the
// updater's own time-outs strike first.
constexpr int flowTimeoutMs = 30000;
const QString customArchive = QStringLiteral("/frontend/web/files/custom.zip");
const QString manifestPath = QStringLiteral("/frontend/web/tolvik.xml");

// Builds the smallest manifest these tests need: version, archive address and the file to open.
// Only the file name is escaped, as it comes from test rows; the address is inserted as given and
// must hold no XML special characters.
QByteArray manifestFor(const QString &url, const QString &fileName)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Company><update><version>1.1</version><URL>" + url.toUtf8()
        + "</URL><ForceUpdate>false</ForceUpdate><filename>" + fileName.toHtmlEscaped().toUtf8()
        + "</filename></update></Company>";
}

// The fixed seed makes each call with the same size return the same bytes, so a test can compare
// an unpacked file with a fresh call instead of keeping a copy. The size must be a multiple of
// four, because only size / 4 whole words are filled and the array starts uninitialised.
QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator(3).fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

// Short waits, so a silent server shows within a test; a small budget for what an archive unpacks to.
UpdateLimits testLimits()
{
    UpdateLimits limits;
    limits.fetchSilenceMs = 1000;
    limits.fetchTotalMs = 5000;
    limits.downloadSilenceMs = 1000;
    // Floor and ceiling are equal, which pins the budget at 2 << 20 = 2097152 bytes. Tests that
    // unpack more on purpose raise both values to 64 << 20.
    limits.unpack.floorBytes = 2 << 20;
    limits.unpack.ceilingBytes = 2 << 20;
    return limits;
}

// The finished archive's path in the downloads folder. While the transfer runs, the data sits
// beside it under the same name with ".part" added.
QString archiveAt(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("updateFile.zip"));
}

// The three booleans of the state that the tests compare as one value. The combinations that recur
// are {false, false, false} while downloading, {true, false, false} when paused, {true, true,
// false} after a failure and {false, false, true} once handed over.
struct Flags {
    bool isPauseDownload;
    bool fieldDownload;
    bool isDoneDownload;
    bool operator==(const Flags &) const = default;
};

// Qt Test finds this overload by the argument's type and prints its text when a comparison of
// Flags fails. It releases the result with delete[], which is why the text is copied with qstrdup.
char *toString(const Flags &f)
{
    return qstrdup(QStringLiteral("pause=%1 failed=%2 done=%3").arg(f.isPauseDownload).arg(f.fieldDownload).arg(f.isDoneDownload).toUtf8().constData());
}

// One updater on fake plug-ins, talking to its own stand-in.
struct Flow {
    // The default arguments give a working updater: the test publisher's identity and English
    // texts. Tests pass others to check a bad identity or another language.
    explicit Flow(StandIn &standIn, const QString &identity = testPublisherIdentity(), const QString &lang = QStringLiteral("en"))
        : env(settingsFor(standIn, identity), lang), cubit(*env.scope)
    {
        // The short limits are set before a test can start a check. A test that needs a larger
        // budget calls setLimits() again before the offer.
        cubit.setLimits(testLimits());
        // Each emitted state is stored in order. The state the cubit starts with isn't emitted, so
        // an empty list means that nothing has happened yet.
        QObject::connect(&cubit, &AutoUpdateCubit::stateChanged, &cubit, [this](const AutoUpdateState &s) { states << s; });
    }
    static AppSettings settingsFor(StandIn &standIn, const QString &identity)
    {
        AppSettings settings;
        settings.updateBaseUrl = standIn.baseUrl();
        settings.updatePublisherIdentity = identity;
        return settings;
    }
    const AutoUpdateState &state() const { return cubit.state(); }
    Flags flags() const { return {state().isPauseDownload, state().fieldDownload, state().isDoneDownload}; }
    const AppLocalizations &texts() const { return env.scope->langKey(); }
    // The status lines in the order they appeared, with direct repeats merged, since many states
    // can differ in something other than the line. States with lines A, A, B, A give A, B, A.
    QStringList lines() const
    {
        QStringList seen;
        for (const AutoUpdateState &s : states)
            if (seen.isEmpty() || seen.last() != s.stepOfUpdate)
                seen << s.stepOfUpdate;
        return seen;
    }
    // Starts the check and turns the event loop until the update dialog is asked for. False means
    // that it didn't appear in time, so callers wrap this in QVERIFY.
    bool offered()
    {
        cubit.checkUpdate();
        return QTest::qWaitFor([this] { return state().dialogType == DialogType::showUpdateDialog; }, flowTimeoutMs);
    }
    bool closedWindow() const { return env.fakes.windowManager->calls.contains(QStringLiteral("close")); }
    QString downloads() const { return env.fakes.directories->downloads(); }

    // The order of these members matters: the cubit is built from env's scope, so env must be
    // constructed before it and destroyed after it.
    UpdateTestScope env;
    AutoUpdateCubit cubit;
    QList<AutoUpdateState> states;
};

// One entry for each GET of exactly this path, empty where no range was asked for. As the match is
// exact, a request for the ".sig" file isn't counted as one for its archive.
QStringList rangesSeen(StandIn &standIn, const QString &path)
{
    QStringList ranges;
    for (const QJsonValue &request : standIn.requests())
        if (request[QStringLiteral("path")].toString() == path && request[QStringLiteral("method")].toString() == QLatin1String("GET"))
            ranges << request[QStringLiteral("headers")][QStringLiteral("range")].toString();
    return ranges;
}

} // namespace

// Each test builds its own StandIn and Flow, so faults, published files and the request log don't
// carry over from one to the next.
class TestUpdateFlow : public QObject {
    Q_OBJECT

private slots:
    void handsOverTheSignedUpdate()
    {
        StandIn standIn;
        Flow flow(standIn);
        // A leftover archive under the final name must not be taken for the new download.
        QFile stale(QDir(flow.downloads()).filePath(QStringLiteral("updateFile.zip")));
        QVERIFY(stale.open(QIODevice::WriteOnly) && stale.write("from an earlier attempt") > 0);
        stale.close();
        QVERIFY(flow.offered());

        flow.cubit.startDownloadFile();
        // Checked without turning the event loop, so the old file has to be gone by the time
        // startDownloadFile() returns.
        QVERIFY(!QFile::exists(stale.fileName()));
        QCOMPARE(flow.state().dialogType, DialogType::showDownloadDialog);
        QTRY_COMPARE_WITH_TIMEOUT(flow.env.fakes.urlLauncher->launched.size(), 1, flowTimeoutMs);

        const QString opened = QDir(flow.downloads()).filePath(QStringLiteral("updateFile/Tolvik-1.1/release-notes.txt"));
        QCOMPARE(flow.env.fakes.urlLauncher->launched.first(), QUrl::fromLocalFile(opened));
        QVERIFY(flow.closedWindow());
        QCOMPARE(flow.flags(), (Flags{false, false, true}));
        // The state's progress runs to 100, while a DownloadTask's own runs to 1.
        QCOMPARE(flow.state().progressDownload->value(), 100.0);
        const QStringList lines = flow.lines();
        // The list is cut at the extracting line, so this fixes the unpacking lines only: one for
        // each file, in order, with release-notes.txt shown as release-notes.
        QCOMPARE(lines.mid(lines.indexOf(flow.texts().extractingFiles())),
                 (QStringList{flow.texts().extractingFiles(), flow.texts().fileExtracted(QStringLiteral("release-notes")),
                              flow.texts().fileExtracted(QStringLiteral("payload"))}));
        // The signature was fetched, and only once.
        QCOMPARE(rangesSeen(standIn, QStringLiteral("/frontend/web/files/tolvik-1.1.zip.sig")).size(), 1);
    }

    // Without a signature by the configured publisher nothing is unpacked or opened, and retrying
    // cannot change that: only leaving remains.
    void refusesUnverifiedArchives_data()
    {
        QTest::addColumn<QString>("sign");
        QTest::newRow("unsigned") << "none";
        QTest::newRow("signed by another key") << "other";
    }

    void refusesUnverifiedArchives()
    {
        QFETCH(QString, sign);
        StandIn standIn;
        QVERIFY(publishOnStandIn(standIn, customArchive, buildZip({{"Tolvik/run.sh", "#!/bin/sh\n", 0100755}}), sign));
        QVERIFY(publishOnStandIn(standIn, manifestPath, manifestFor(standIn.baseUrl() + customArchive, "Tolvik/run.sh")));
        Flow flow(standIn);
        QVERIFY(flow.offered());
        flow.cubit.startDownloadFile();

        QTRY_VERIFY_WITH_TIMEOUT(flow.state().fieldDownload, flowTimeoutMs);
        QCOMPARE(flow.flags(), (Flags{true, true, false}));
        // Fetching the same bytes again would end the same way, so the failure is final.
        QVERIFY(flow.state().isFinalFailure);
        QCOMPARE(flow.state().stepOfUpdate, flow.texts().errorOccurred());
        QVERIFY(flow.env.fakes.urlLauncher->launched.isEmpty());
        QVERIFY(!flow.closedWindow());
        QVERIFY(!QFile::exists(QDir(flow.downloads()).filePath(QStringLiteral("updateFile/Tolvik/run.sh"))));
        // The refused archive is removed as well, so no later attempt can pick it up as a finished
        // download.
        QVERIFY(!QFile::exists(QDir(flow.downloads()).filePath(QStringLiteral("updateFile.zip"))));
    }

    // Only a regular file the signed archive put into the folder is opened, named as the manifest says.
    void opensOnlyAnUnpackedFile_data()
    {
        QTest::addColumn<QString>("fileName");
        // An empty value means that the update must fail without opening anything.
        QTest::addColumn<QString>("expectedOpened");
        // Spaces around the manifest's name are trimmed; otherwise this row would look for a file
        // that doesn't exist.
        QTest::newRow("spaces around the name") << "  Tolvik/run.sh " << "Tolvik/run.sh";
        QTest::newRow("a link entry") << "Tolvik/link" << "";
        QTest::newRow("an entry that climbs out") << "../outside.sh" << "";
        QTest::newRow("a file the archive lacks") << "Tolvik/missing" << "";
        QTest::newRow("the folder itself") << "Tolvik" << "";
    }

    void opensOnlyAnUnpackedFile()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, expectedOpened);
        StandIn standIn;
        // The last number is a Unix file mode in octal: 0100755 is a regular executable file,
        // 0120777 a symbolic link whose content is its target. One archive serves all rows, so the
        // link and the climbing entry are also present when run.sh is the file to open.
        const QByteArray archive = buildZip({{"Tolvik/run.sh", "#!/bin/sh\n", 0100755},
                                             {"Tolvik/link", "/bin/sh", 0120777},
                                             {"../outside.sh", "#!/bin/sh\n", 0100755}});
        QVERIFY(publishOnStandIn(standIn, customArchive, archive));
        QVERIFY(publishOnStandIn(standIn, manifestPath, manifestFor(standIn.baseUrl() + customArchive, fileName)));
        Flow flow(standIn);
        QVERIFY(flow.offered());
        flow.cubit.startDownloadFile();

        // Both outcomes are awaited through what they leave behind: a failure flag, or one
        // launched address.
        if (expectedOpened.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(flow.state().fieldDownload, flowTimeoutMs);
            QCOMPARE(flow.state().stepOfUpdate, flow.texts().errorOccurred());
            QVERIFY(flow.env.fakes.urlLauncher->launched.isEmpty());
            QVERIFY(!flow.closedWindow());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(flow.env.fakes.urlLauncher->launched.size(), 1, flowTimeoutMs);
            const QString opened = QDir(flow.downloads()).filePath(QStringLiteral("updateFile/") + expectedOpened);
            QCOMPARE(flow.env.fakes.urlLauncher->launched.first(), QUrl::fromLocalFile(opened));
            QVERIFY(flow.closedWindow());
        }
        // Checked in every row, the successful one included. From inside updateFile,
        // "../outside.sh" would land directly in the downloads folder, and the link would appear
        // under Tolvik; neither may be written.
        QVERIFY(!QFile::exists(QDir(flow.downloads()).filePath(QStringLiteral("outside.sh"))));
        QVERIFY(!QFileInfo::exists(QDir(flow.downloads()).filePath(QStringLiteral("updateFile/Tolvik/link"))));
    }

    void openFailureTriesThePlainPathAndKeepsTheWindow()
    {
        StandIn standIn;
        Flow flow(standIn);
        // The fake launcher now reports failure, yet still records what it was asked to open.
        flow.env.fakes.urlLauncher->opens = false;
        QVERIFY(flow.offered());
        flow.cubit.startDownloadFile();
        QTRY_COMPARE_WITH_TIMEOUT(flow.env.fakes.urlLauncher->launched.size(), 2, flowTimeoutMs);
        const QString opened = QDir(flow.downloads()).filePath(QStringLiteral("updateFile/Tolvik-1.1/release-notes.txt"));
        QCOMPARE(flow.env.fakes.urlLauncher->launched[0], QUrl::fromLocalFile(opened));
        QVERIFY(flow.env.fakes.urlLauncher->launched[1].scheme().isEmpty());
        QCOMPARE(flow.env.fakes.urlLauncher->launched[1].path(), opened);
        QVERIFY(!flow.closedWindow());
        // Nothing here opens it: the dialog says where it is and offers to close.
        QCOMPARE(flow.state().stepOfUpdate, flow.texts().updateSavedAt(QChar(0x2066) + opened + QChar(0x2069)));
        // The failure is final although the update was unpacked: downloading again wouldn't make
        // it open. The file stays so that the user can reach it by hand.
        QVERIFY(flow.state().fieldDownload && flow.state().isFinalFailure && !flow.state().isDoneDownload);
        QVERIFY(QFile::exists(opened));
    }

    // Pause, resume, connection lost, retry while offline, retry online: the flags and lines each step
    // gives, and a download that continues where it stopped.
    void flagCombinationsThroughADownload()
    {
        StandIn standIn;
        const QByteArray archive = buildZip({{"Tolvik/run.sh", "#!/bin/sh\n", 0100755}, {"Tolvik/data.bin", randomBytes(256 * 1024)}});
        QVERIFY(publishOnStandIn(standIn, customArchive, archive));
        QVERIFY(publishOnStandIn(standIn, manifestPath, manifestFor(standIn.baseUrl() + customArchive, "Tolvik/run.sh")));
        // The transfer has to be slow enough to be caught in the middle several times.
        standIn.setFault(customArchive, QStringLiteral("drip:20"));
        Flow flow(standIn);
        QVERIFY(flow.offered());
        const auto &texts = flow.texts();

        flow.cubit.startDownloadFile();
        QCOMPARE(flow.flags(), (Flags{false, false, false}));
        // Ten on a scale of 100, so a part exists before the pause.
        QTRY_VERIFY_WITH_TIMEOUT(flow.state().progressDownload->value() > 10, flowTimeoutMs);
        QCOMPARE(flow.state().stepOfUpdate, texts.downloadingUpdates());

        // waitFor turns the event loop until the coroutine has finished, so the flags can be
        // compared right after it.
        QCoro::waitFor(flow.cubit.pauseDownload());
        QCOMPARE(flow.flags(), (Flags{true, false, false}));
        QCOMPARE(flow.state().stepOfUpdate, texts.pause());

        QCoro::waitFor(flow.cubit.resumeDownload());
        QCOMPARE(flow.flags(), (Flags{false, false, false}));
        QCOMPARE(flow.state().stepOfUpdate, texts.downloadingUpdates());
        // The second stretch must add bytes before the connection is lost. Without this wait the
        // third request could start at the same offset as the second, and the last range check
        // would fail.
        const double before = flow.state().progressDownload->value();
        QTRY_VERIFY_WITH_TIMEOUT(flow.state().progressDownload->value() > before, flowTimeoutMs);

        flow.env.fakes.connectivity->setOnline(false);
        // No wait in between: the loss of the connection is handled within the setOnline() call.
        QCOMPARE(flow.flags(), (Flags{true, true, false}));
        QCOMPARE(flow.state().stepOfUpdate, texts.noInternetConnectionTryAgain());

        flow.cubit.refreshDownload();
        // Retrying while offline clears the failure but stays paused. The shown progress falls
        // back to 0, though the part on disk is kept, as the third request's offset proves.
        QCOMPARE(flow.flags(), (Flags{true, false, false}));
        QCOMPARE(flow.state().stepOfUpdate, texts.downloadingUpdates());
        QCOMPARE(flow.state().progressDownload->value(), 0.0);

        flow.env.fakes.connectivity->setOnline(true);
        QCoro::waitFor(flow.cubit.resumeDownload());
        QCOMPARE(flow.flags(), (Flags{false, false, false}));
        standIn.setFault(customArchive, QString());
        QTRY_COMPARE_WITH_TIMEOUT(flow.env.fakes.urlLauncher->launched.size(), 1, flowTimeoutMs);
        QCOMPARE(flow.flags(), (Flags{false, false, true}));

        const QStringList ranges = rangesSeen(standIn, customArchive);
        // Three requests reached the server: the start, the resume after the pause, and the resume
        // once online again. The retry made while offline adds none.
        QCOMPARE(ranges.size(), 3);
        QVERIFY(ranges[0].isEmpty());
        // Takes the start out of a range header: "bytes=1200-" gives "1200-" after the equals
        // sign, then "1200" before the dash.
        auto offset = [](const QString &range) { return range.section(u'=', 1).section(u'-', 0, 0).toLongLong(); };
        QVERIFY(offset(ranges[1]) > 0);
        QVERIFY(offset(ranges[2]) > offset(ranges[1]));
        QFile unpacked(QDir(flow.downloads()).filePath(QStringLiteral("updateFile/Tolvik/data.bin")));
        QVERIFY(unpacked.open(QIODevice::ReadOnly));
        // The file was put together from three transfers, so a repeated or missing stretch at a
        // seam would show here. The same seed rebuilds the expected bytes.
        QCOMPARE(unpacked.readAll(), randomBytes(256 * 1024));
    }

    // A transfer that breaks off is a failure to retry, never a finished download.
    void brokenTransferOffersRetry()
    {
        StandIn standIn;
        standIn.setFault(QStringLiteral("/frontend/web/files/tolvik-1.1.zip"), QStringLiteral("cut"));
        Flow flow(standIn);
        QVERIFY(flow.offered());
        flow.cubit.startDownloadFile();
        QTRY_VERIFY_WITH_TIMEOUT(flow.state().fieldDownload, flowTimeoutMs);
        QCOMPARE(flow.flags(), (Flags{true, true, false}));
        // Unlike a bad signature, a dropped connection can go better next time, so retry stays on
        // offer.
        QVERIFY(!flow.state().isFinalFailure);
        QCOMPARE(flow.state().stepOfUpdate, flow.texts().errorOccurred());
        QVERIFY(!QFile::exists(QDir(flow.downloads()).filePath(QStringLiteral("updateFile.zip"))));

        standIn.setFault(QStringLiteral("/frontend/web/files/tolvik-1.1.zip"), QString());
        flow.cubit.refreshDownload();
        QTRY_COMPARE_WITH_TIMEOUT(flow.env.fakes.urlLauncher->launched.size(), 1, flowTimeoutMs);
        // The retry continues from the part kept after the break instead of starting over.
        QVERIFY(rangesSeen(standIn, QStringLiteral("/frontend/web/files/tolvik-1.1.zip")).last().startsWith(QLatin1String("bytes=")));
    }

    void cancelClosesAndRemovesThePart()
    {
        StandIn standIn;
        standIn.setFault(QStringLiteral("/frontend/web/files/"), QStringLiteral("drip:20"));
        Flow flow(standIn);
        QVERIFY(flow.offered());
        flow.cubit.startDownloadFile();
        // Waits for the first progress, so there is a part on disk for the cancel to remove.
        QTRY_VERIFY_WITH_TIMEOUT(flow.state().progressDownload->value() > 0, flowTimeoutMs);
        const QString part = QDir(flow.downloads()).filePath(QStringLiteral("updateFile.zip.part"));
        QVERIFY(QFile::exists(part));

        QCoro::waitFor(flow.cubit.cancelUpdate());
        QCOMPARE(flow.state().dialogType, DialogType::loaded);
        QVERIFY(!QFile::exists(part));
        // Cancelling leaves the dialog type at loaded; this call takes it back to init, where a
        // new updater begins.
        flow.cubit.restDialog();
        QCOMPARE(flow.state().dialogType, DialogType::init);
        // Gives late events of the cancelled download time to arrive, since one of them could
        // still try to open something.
        QTest::qWait(100);
        QVERIFY(flow.env.fakes.urlLauncher->launched.isEmpty());
    }

    // The watch starts with the first check, once; it marks the failure even with no download running.
    void connectionWatchStartsWithTheFirstCheck()
    {
        StandIn standIn;
        standIn.setFault(manifestPath, QStringLiteral("same-version"));
        Flow flow(standIn);
        // Going offline and back before any check must leave no trace, as nobody is listening yet.
        flow.env.fakes.connectivity->setOnline(false);
        flow.env.fakes.connectivity->setOnline(true);
        QVERIFY(flow.states.isEmpty());

        flow.cubit.checkUpdate();
        // The second check must not start a second watch. That watch would react to the same loss
        // and add to the states counted below.
        flow.cubit.checkUpdate();
        flow.env.fakes.connectivity->setOnline(false);
        QCOMPARE(flow.states.size(), 2);
        QCOMPARE(flow.flags(), (Flags{true, true, false}));
        QCOMPARE(flow.state().stepOfUpdate, flow.texts().noInternetConnectionTryAgain());
        // The failure changes the flags and the line, but opens no dialog by itself.
        QCOMPARE(flow.state().dialogType, DialogType::init);
    }

    // With no key to check an archive against, no update could ever be opened: nothing is offered or fetched.
    void noOfferWithoutAPublisherIdentity_data()
    {
        QTest::addColumn<QString>("identity");
        QTest::newRow("none configured") << QString();
        QTest::newRow("not a key") << QStringLiteral("bm90IGEga2V5");
        QTest::newRow("not Base64") << QStringLiteral("publisher@example");
    }

    void noOfferWithoutAPublisherIdentity()
    {
        QFETCH(QString, identity);
        StandIn standIn;
        Flow flow(standIn, identity);
        // Qt Test fails the test if this warning doesn't come, so the line demands the message as
        // well as hiding it.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("updatePublisherIdentity")));
        // Awaits the check itself rather than a dialog. Once it has returned, the empty lists
        // below mean that nothing happened, not that it was too early to tell.
        QCoro::waitFor(flow.cubit.checkForNewUpdate());
        QVERIFY(flow.states.isEmpty());
        QVERIFY(standIn.requests().isEmpty());
    }

    // Every failure leaves a way out; retry stays only where another try can get further.
    void failuresOfferRetryOnlyWhereItHelps_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("retryHelps");
        // True only where the archive arrived whole and its signature could not be fetched for a
        // passing reason. In the other rows the archive is incomplete, or it can't be accepted.
        QTest::addColumn<bool>("archiveKept");
        const QString archive = QStringLiteral("/frontend/web/files/tolvik-1.1.zip");
        const QString signature = archive + QStringLiteral(".sig");
        // The pattern in the rows: a definite answer such as 404 or 403 won't change, so it ends
        // the update, while a server error, a lost connection or silence may pass and keeps retry.
        QTest::newRow("archive not found") << archive << "status:404" << false << false;
        QTest::newRow("archive forbidden") << archive << "status:403" << false << false;
        QTest::newRow("archive server error") << archive << "status:503" << true << false;
        QTest::newRow("archive connection dropped") << archive << "drop" << true << false;
        QTest::newRow("archive body short") << archive << "short" << true << false;
        // This row and the unanswered signature end through the one-second silence limits of
        // testLimits(), well within the test's own wait.
        QTest::newRow("archive falls silent") << archive << "drip:600000" << true << false;
        // The download itself completes here; the content is what fails, so another fetch isn't
        // offered.
        QTest::newRow("archive is noise") << archive << "garbage" << false << false;
        QTest::newRow("signature not found") << signature << "status:404" << false << false;
        QTest::newRow("signature too large") << signature << "oversized:1" << false << false;
        QTest::newRow("signature server error") << signature << "status:502" << true << true;
        QTest::newRow("signature connection dropped") << signature << "drop" << true << true;
        QTest::newRow("signature never answers") << signature << "hang" << true << true;
    }

    void failuresOfferRetryOnlyWhereItHelps()
    {
        QFETCH(QString, path);
        QFETCH(QString, fault);
        QFETCH(bool, retryHelps);
        QFETCH(bool, archiveKept);
        StandIn standIn;
        standIn.setFault(path, fault);
        Flow flow(standIn);
        QVERIFY(flow.offered());
        flow.cubit.startDownloadFile();
        QTRY_VERIFY_WITH_TIMEOUT(flow.state().fieldDownload, flowTimeoutMs);
        QCOMPARE(flow.flags(), (Flags{true, true, false}));
        QCOMPARE(flow.state().isFinalFailure, !retryHelps);
        QCOMPARE(flow.state().stepOfUpdate, flow.texts().errorOccurred());
        QCOMPARE(QFile::exists(archiveAt(flow.downloads())), archiveKept);
        QVERIFY(flow.env.fakes.urlLauncher->launched.isEmpty());

        // Leaving must work after each of these failures, whether or not retry was offered.
        QCoro::waitFor(flow.cubit.cancelUpdate());
        QCOMPARE(flow.state().dialogType, DialogType::loaded);
    }

    // What the manifest names must be in the archive, and the archive must be one.
    void unusableArchivesEndWithoutRetry_data()
    {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<QString>("fileName");
        // Starts with the bytes of a zip entry's header, so a look at the first bytes alone would
        // accept it.
        QTest::newRow("not an archive") << QByteArray("PK\x03\x04 but nothing after") << "Tolvik/run.sh";
        QTest::newRow("no file named") << buildZip({{"Tolvik/run.sh", "#!/bin/sh\n", 0100755}}) << "";
        // The zeros come to 3 << 20 = 3145728 bytes, above the budget of 2097152 that testLimits()
        // sets. The file to open is tiny and comes first, yet the update must still fail as a
        // whole.
        QTest::newRow("unpacks to more than allowed")
            << buildZip({{"Tolvik/run.sh", "#!/bin/sh\n", 0100755}, {"Tolvik/zeros.bin", QByteArray(3 << 20, '\0'), 0100644, -1, true}})
            << "Tolvik/run.sh";
    }

    void unusableArchivesEndWithoutRetry()
    {
        QFETCH(QByteArray, archive);
        QFETCH(QString, fileName);
        StandIn standIn;
        // Signed by default, as opposed to the refused archives above, so the signature check
        // passes and the failure comes from the content.
        QVERIFY(publishOnStandIn(standIn, customArchive, archive));
        QVERIFY(publishOnStandIn(standIn, manifestPath, manifestFor(standIn.baseUrl() + customArchive, fileName)));
        Flow flow(standIn);
        QVERIFY(flow.offered());
        flow.cubit.startDownloadFile();
        QTRY_VERIFY_WITH_TIMEOUT(flow.state().fieldDownload, flowTimeoutMs);
        QVERIFY(flow.state().isFinalFailure);
        QCOMPARE(flow.flags(), (Flags{true, true, false}));
        QVERIFY(flow.env.fakes.urlLauncher->launched.isEmpty());
        // Nothing of the oversized file may stay behind, not even the stretch that would have
        // fitted the budget.
        QVERIFY(!QFile::exists(QDir(flow.downloads()).filePath(QStringLiteral("updateFile/Tolvik/zeros.bin"))));
    }

    // A signature that did not arrive is fetched again by the retry; the whole archive on disk is kept.
    void retryAfterALostSignatureChecksTheKeptArchive()
    {
        StandIn standIn;
        const QString signature = QStringLiteral("/frontend/web/files/tolvik-1.1.zip.sig");
        standIn.setFault(signature, QStringLiteral("drop"));
        Flow flow(standIn);
        QVERIFY(flow.offered());
        flow.cubit.startDownloadFile();
        QTRY_VERIFY_WITH_TIMEOUT(flow.state().fieldDownload, flowTimeoutMs);
        QVERIFY(!flow.state().isFinalFailure);
        // The archive is kept although it hasn't been verified yet: the retry has to check it
        // before anything is unpacked.
        QVERIFY(QFile::exists(archiveAt(flow.downloads())));

        standIn.setFault(signature, QString());
        flow.cubit.refreshDownload();
        QTRY_COMPARE_WITH_TIMEOUT(flow.env.fakes.urlLauncher->launched.size(), 1, flowTimeoutMs);
        // Still one request for the archive after the retry, so only the signature was fetched
        // again.
        QCOMPARE(rangesSeen(standIn, QStringLiteral("/frontend/web/files/tolvik-1.1.zip")).size(), 1);
        QCOMPARE(flow.state().progressDownload->value(), 100.0);
    }

    // The window's loop keeps turning while an archive is unpacked, and the status line follows the files.
    void unpacksOffTheWindowsThread()
    {
        StandIn standIn;
        const QByteArray archive = buildZip({{"Tolvik/run.sh", "#!/bin/sh\n", 0100755},
                                             {"Tolvik/zeros.bin", QByteArray(24 << 20, '\0'), 0100644, -1, true}});
        QVERIFY(publishOnStandIn(standIn, customArchive, archive));
        QVERIFY(publishOnStandIn(standIn, manifestPath, manifestFor(standIn.baseUrl() + customArchive, "Tolvik/run.sh")));
        Flow flow(standIn);
        UpdateLimits limits = testLimits();
        // The big file unpacks to 24 MiB, far above the usual test budget of 2 MiB, so the limit
        // is raised to 64 MiB.
        limits.unpack.floorBytes = limits.unpack.ceilingBytes = 64 << 20;
        flow.cubit.setLimits(limits);
        QVERIFY(flow.offered());

        int turns = 0;
        // Stays -1 if the big file's line never appears, which the check after the download tells
        // apart from a count of zero.
        int turnsAtLastFile = -1;
        QTimer loop;
        QObject::connect(&loop, &QTimer::timeout, &loop, [&turns] { ++turns; });
        // A zero interval fires each time the event loop comes round, so the counter measures
        // whether the loop is still turning.
        loop.start(0);
        // The timer is the context object, so the connection ends with it, before the counters
        // that the lambda refers to go out of scope.
        QObject::connect(&flow.cubit, &AutoUpdateCubit::stateChanged, &loop, [&](const AutoUpdateState &s) {
            if (s.stepOfUpdate == flow.texts().fileExtracted(QStringLiteral("zeros")))
                turnsAtLastFile = turns;
        });
        flow.cubit.startDownloadFile();
        QTRY_COMPARE_WITH_TIMEOUT(flow.env.fakes.urlLauncher->launched.size(), 1, flowTimeoutMs);
        QVERIFY(turnsAtLastFile >= 0);
        // Turns between announcing the big file and handing over: it was written while the loop ran.
        QVERIFY2(turns > turnsAtLastFile, qPrintable(QStringLiteral("%1 turns, %2 at the last file").arg(turns).arg(turnsAtLastFile)));
        QCOMPARE(QFileInfo(QDir(flow.downloads()).filePath(QStringLiteral("updateFile/Tolvik/zeros.bin"))).size(), qint64(24 << 20));
    }

    // Leaving while an archive is unpacked stops the work; nothing of it runs on.
    void closingDuringUnpackingStopsIt()
    {
        StandIn standIn;
        // The big file comes first, so its status line marks a moment when much of the unpacking
        // is still ahead.
        const QByteArray archive = buildZip({{"Tolvik/zeros.bin", QByteArray(48 << 20, '\0'), 0100644, -1, true},
                                             {"Tolvik/run.sh", "#!/bin/sh\n", 0100755}});
        QVERIFY(publishOnStandIn(standIn, customArchive, archive));
        QVERIFY(publishOnStandIn(standIn, manifestPath, manifestFor(standIn.baseUrl() + customArchive, "Tolvik/run.sh")));
        // Held by pointer so that the whole updater can be destroyed in the middle of the test.
        auto flow = std::make_unique<Flow>(standIn);
        UpdateLimits limits = testLimits();
        limits.unpack.floorBytes = limits.unpack.ceilingBytes = 64 << 20;
        flow->cubit.setLimits(limits);
        QVERIFY(flow->offered());
        const QString bigFileLine = flow->texts().fileExtracted(QStringLiteral("zeros"));
        flow->cubit.startDownloadFile();
        // Without this wait the updater might be destroyed while still downloading, and the
        // unpacking would never be put to the test.
        QTRY_COMPARE_WITH_TIMEOUT(flow->state().stepOfUpdate, bigFileLine, flowTimeoutMs);
        flow.reset();
        // Checked straight after the destruction, with no wait: the destructor must not return
        // while a worker of the global pool is still busy.
        QCOMPARE(QThreadPool::globalInstance()->activeThreadCount(), 0);
        // Turns the event loop once more, so that anything still queued for the destroyed updater
        // would run now, inside this test.
        QTest::qWait(100);
    }

    // A folder link in place of the unpack folder would send the files elsewhere: refused.
    void refusesAnUnpackFolderThatIsALink()
    {
        StandIn standIn;
        Flow flow(standIn);
        QTemporaryDir elsewhere;
        // The link takes the name of the folder the updater unpacks into, and points to a
        // directory that starts out empty.
        QVERIFY(QFile::link(elsewhere.path(), QDir(flow.downloads()).filePath(QStringLiteral("updateFile"))));
        QVERIFY(flow.offered());
        flow.cubit.startDownloadFile();
        QTRY_VERIFY_WITH_TIMEOUT(flow.state().fieldDownload, flowTimeoutMs);
        QVERIFY(flow.state().isFinalFailure);
        // Still empty, so no file was written through the link before the refusal.
        QVERIFY(QDir(elsewhere.path()).isEmpty());
        QVERIFY(flow.env.fakes.urlLauncher->launched.isEmpty());
    }

    void statusLinesInEachLanguage_data()
    {
        QTest::addColumn<QString>("lang");
        // This column and the next are looked up by name through QTEST in the test below, so their
        // names must match there.
        QTest::addColumn<QString>("pause");
        QTest::addColumn<QString>("noConnection");
        QTest::newRow("ar") << "ar" << QStringLiteral("'إيقاف مؤقت'")
                            << QStringLiteral("لا يوجد اتصال بالإنترنت...\n يرجى التحقق من الاتصال بالإنترنت والمحاولة مرة أخرى");
        QTest::newRow("en") << "en" << "Pause"
                            << "No internet connection ...\n Please check the internet connection and try again";
        QTest::newRow("tr") << "tr" << "Duraklat"
                            << QStringLiteral("İnternet bağlantısı yok...\n Lütfen internet bağlantınızı kontrol edin ve tekrar deneyin");
        QTest::newRow("tw") << "tw" << QStringLiteral("Peesɛ")
                            << QStringLiteral("Eni nwonwa ...\n Mesrɛ wo san bra internet nwonwa ne nidi");
    }

    void statusLinesInEachLanguage()
    {
        QFETCH(QString, lang);
        StandIn standIn;
        // Keeps an update from being offered, as only the status lines matter here.
        standIn.setFault(manifestPath, QStringLiteral("same-version"));
        Flow flow(standIn, testPublisherIdentity(), lang);
        // The watch on the connection starts with the first check. Without this call, going
        // offline below would change nothing.
        flow.cubit.checkUpdate();
        // No download is running, yet pausing still sets the line, which lets the text be checked
        // without a transfer.
        QCoro::waitFor(flow.cubit.pauseDownload());
        QTEST(flow.state().stepOfUpdate, "pause");
        flow.env.fakes.connectivity->setOnline(false);
        QTEST(flow.state().stepOfUpdate, "noConnection");
    }
};

// Runs on a core application without a display; windows, launcher and connectivity are fakes.
QTEST_GUILESS_MAIN(TestUpdateFlow)
#include "tst_update_flow.moc"
