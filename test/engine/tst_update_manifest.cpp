#include "core/text_error.h"
#include "core/update/auto_update_cubit.h"
#include "core/update/update_manifest.h"
#include "support/stand_in.h"
#include "support/update_test_support.h"

#include <QCoroTask>
#include <QRegularExpression>
#include <QtTest>

namespace {

QByteArray updateElement(const QByteArray &version, const QByteArray &force = "false",
                         const QByteArray &fileName = "Tolvik/setup.bin")
{
    return "<update><version>" + version + "</version><URL>https://updates.example.com/t.zip</URL><ForceUpdate>"
        + force + "</ForceUpdate><filename>" + fileName + "</filename></update>";
}

QByteArray document(const QByteArray &inner)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + inner;
}

} // namespace

class TestUpdateManifest : public QObject {
    Q_OBJECT
    StandIn standIn;

    // The states a check publishes, against the stand-in with a fault on the manifest.
    QList<AutoUpdateState> checkWith(const QString &baseUrl, const UpdateLimits &limits = {})
    {
        AppSettings settings;
        settings.updateBaseUrl = baseUrl;
        settings.updatePublisherIdentity = testPublisherIdentity();
        UpdateTestScope env(settings);
        AutoUpdateCubit cubit(*env.scope);
        cubit.setLimits(limits);
        QList<AutoUpdateState> states;
        connect(&cubit, &AutoUpdateCubit::stateChanged, this, [&states](const AutoUpdateState &s) { states << s; });
        QCoro::waitFor(cubit.checkForNewUpdate());
        return states;
    }

private slots:
    void readsTheManifest_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("offers");
        QTest::addColumn<bool>("isForce");
        QTest::addColumn<QString>("fileName");

        QTest::newRow("same version") << document("<Company>" + updateElement("1.0") + "</Company>") << true << "1.0"
                                      << false << false << "Tolvik/setup.bin";
        QTest::newRow("newer") << document("<Company>" + updateElement("1.1") + "</Company>") << true << "1.1" << true
                               << false << "Tolvik/setup.bin";
        QTest::newRow("older") << document("<Company>" + updateElement("0.9") + "</Company>") << true << "0.9" << true
                               << false << "Tolvik/setup.bin";
        QTest::newRow("three parts") << document("<Company>" + updateElement("1.0.0") + "</Company>") << true
                                     << "1.0.0" << true << false << "Tolvik/setup.bin";
        QTest::newRow("trailing space") << document("<Company>" + updateElement("1.0 ") + "</Company>") << true
                                        << "1.0 " << true << false << "Tolvik/setup.bin";
        QTest::newRow("TRUE forces") << document("<Company>" + updateElement("1.1", "TRUE") + "</Company>") << true
                                     << "1.1" << true << true << "Tolvik/setup.bin";
        QTest::newRow("tRuE forces") << document("<Company>" + updateElement("1.1", "tRuE") + "</Company>") << true
                                     << "1.1" << true << true << "Tolvik/setup.bin";
        QTest::newRow("yes does not") << document("<Company>" + updateElement("1.1", "yes") + "</Company>") << true
                                      << "1.1" << true << false << "Tolvik/setup.bin";
        QTest::newRow("spaced true does not") << document("<Company>" + updateElement("1.1", " true") + "</Company>")
                                              << true << "1.1" << true << false << "Tolvik/setup.bin";
        QTest::newRow("file name kept as written")
            << document("<Company>" + updateElement("1.1", "false", "  Tolvik/setup.bin ") + "</Company>") << true
            << "1.1" << true << false << "  Tolvik/setup.bin ";
        QTest::newRow("Company at any depth")
            << document("<root><site><Company>" + updateElement("1.1") + "</Company></site></root>") << true << "1.1"
            << true << false << "Tolvik/setup.bin";
        QTest::newRow("first Company wins")
            << document("<root><Company>" + updateElement("1.0") + "</Company><Company>" + updateElement("2.0")
                        + "</Company></root>")
            << true << "1.0" << false << false << "Tolvik/setup.bin";
        QTest::newRow("first update wins")
            << document("<Company>" + updateElement("1.0") + updateElement("2.0") + "</Company>") << true << "1.0"
            << false << false << "Tolvik/setup.bin";
        QTest::newRow("first of each child wins")
            << document("<Company><update><version>1.2</version><version>1.0</version>"
                        "<URL>https://u.example.com/a.zip</URL><ForceUpdate>true</ForceUpdate>"
                        "<ForceUpdate>false</ForceUpdate><filename>a</filename><filename>b</filename></update></Company>")
            << true << "1.2" << true << true << "a";
        QTest::newRow("text inside joined")
            << document("<Company><update><version>1.<minor>1</minor><![CDATA[-beta]]></version>"
                        "<URL>https://u.example.com/a.zip</URL><ForceUpdate>false</ForceUpdate>"
                        "<filename>a&amp;b</filename></update></Company>")
            << true << "1.1-beta" << true << false << "a&b";
        QTest::newRow("no Company") << document("<Company2>" + updateElement("1.1") + "</Company2>") << false << ""
                                    << false << false << "";
        QTest::newRow("prefixed Company is another name")
            << document("<x:Company xmlns:x=\"urn:x\">" + updateElement("1.1") + "</x:Company>") << false << ""
            << false << false << "";
        QTest::newRow("lower-case company") << document("<company>" + updateElement("1.1") + "</company>") << false
                                            << "" << false << false << "";
        QTest::newRow("update not a child of Company")
            << document("<Company><list>" + updateElement("1.1") + "</list></Company>") << false << "" << false
            << false << "";
        QTest::newRow("no filename")
            << document("<Company><update><version>1.1</version><URL>https://u.example.com/a.zip</URL>"
                        "<ForceUpdate>false</ForceUpdate></update></Company>")
            << false << "" << false << false << "";
        QTest::newRow("no ForceUpdate")
            << document("<Company><update><version>1.1</version><URL>https://u.example.com/a.zip</URL>"
                        "<filename>a</filename></update></Company>")
            << false << "" << false << false << "";
        QTest::newRow("filename only deeper down")
            << document("<Company><update><version>1.1</version><URL>https://u.example.com/a.zip</URL>"
                        "<ForceUpdate>false</ForceUpdate><more><filename>a</filename></more></update></Company>")
            << false << "" << false << false << "";
        QTest::newRow("archive address not http")
            << document("<Company><update><version>1.1</version><URL>file:///etc/passwd</URL>"
                        "<ForceUpdate>false</ForceUpdate><filename>a</filename></update></Company>")
            << false << "" << false << false << "";
        QTest::newRow("broken after the update")
            << document("<Company>" + updateElement("1.1") + "</Company><trailing>") << false << "" << false << false
            << "";
        QTest::newRow("not UTF-8") << document("<Company>" + updateElement("1.1\xff") + "</Company>") << false << ""
                                   << false << false << "";
        QTest::newRow("empty") << QByteArray() << false << "" << false << false << "";
    }

    void readsTheManifest()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, readable);
        if (!readable) {
            QVERIFY_THROWS_EXCEPTION(TextError, parseUpdateManifest(body));
            return;
        }
        const UpdateManifest manifest = parseUpdateManifest(body);
        QTEST(manifest.version, "version");
        QTEST(manifest.offersUpdate(), "offers");
        QTEST(manifest.isForce, "isForce");
        QTEST(manifest.fileName, "fileName");
    }

    void offersAnUpdateFromTheServer()
    {
        QVERIFY(standIn.isRunning());
        standIn.reset();
        const QList<AutoUpdateState> states = checkWith(standIn.baseUrl());
        QCOMPARE(states.size(), 2);
        QCOMPARE(states[0].dialogType, DialogType::init);
        QCOMPARE(states[0].urlDownload, standIn.baseUrl() + QStringLiteral("/frontend/web/files/tolvik-1.1.zip"));
        QCOMPARE(states[0].fileName, QStringLiteral("Tolvik-1.1/release-notes.txt"));
        QVERIFY(!states[0].isForce);
        QCOMPARE(states[1].dialogType, DialogType::showUpdateDialog);
        const QJsonArray requests = standIn.requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0][QStringLiteral("path")].toString(), QStringLiteral("/frontend/web/tolvik.xml"));
    }

    void forcedUpdateFromTheServer()
    {
        standIn.reset();
        standIn.setFault(QStringLiteral("/frontend/web/tolvik.xml"), QStringLiteral("forced"));
        const QList<AutoUpdateState> states = checkWith(standIn.baseUrl());
        QCOMPARE(states.size(), 2);
        QVERIFY(states.last().isForce);
        QCOMPARE(states.last().dialogType, DialogType::showUpdateDialog);
    }

    void nothingShownWithoutAnOffer_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("same version") << "same-version";
        QTest::newRow("malformed") << "malformed";
        QTest::newRow("server error") << "status:500";
        QTest::newRow("connection dropped") << "drop";
    }

    void nothingShownWithoutAnOffer()
    {
        QFETCH(QString, fault);
        standIn.reset();
        standIn.setFault(QStringLiteral("/frontend/web/tolvik.xml"), fault);
        QVERIFY(checkWith(standIn.baseUrl()).isEmpty());
        QVERIFY(!standIn.requests().isEmpty());
    }

    // A manifest too large, silent too long or too slow is not read: no offer, and the log names the limit.
    void manifestWithinItsLimits_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("logged");
        QTest::newRow("larger than 1 MiB") << "oversized:2" << "larger than the cap of 1048576 bytes";
        QTest::newRow("never answers") << "hang" << "silent for longer than the limit of 500 ms";
        QTest::newRow("trickles past the time limit") << "trickle:100" << "not done within the time limit of 1500 ms";
    }

    void manifestWithinItsLimits()
    {
        QFETCH(QString, fault);
        QFETCH(QString, logged);
        standIn.reset();
        standIn.setFault(QStringLiteral("/frontend/web/tolvik.xml"), fault);
        UpdateLimits limits;
        limits.fetchSilenceMs = 500;
        limits.fetchTotalMs = 1500;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("manifest not read: ") + QRegularExpression::escape(logged)));
        QVERIFY(checkWith(standIn.baseUrl(), limits).isEmpty());
        QVERIFY(!standIn.requests().isEmpty());
    }

    void manifestJustUnderTheCapIsRead()
    {
        // A stand-in of its own: what is published there stays for its life.
        StandIn own;
        const QByteArray padding(1000 * 1000, ' ');
        QVERIFY(publishOnStandIn(own, QStringLiteral("/frontend/web/tolvik.xml"),
                                 document("<Company>" + padding + updateElement("1.1") + "</Company>")));
        const QList<AutoUpdateState> states = checkWith(own.baseUrl());
        QCOMPARE(states.size(), 2);
        QCOMPARE(states.last().dialogType, DialogType::showUpdateDialog);
    }

    void noServerConfiguredChecksNothing()
    {
        standIn.reset();
        QVERIFY(checkWith(QString()).isEmpty());
        QCOMPARE(standIn.requests().size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestUpdateManifest)
#include "tst_update_manifest.moc"
