/*
 * Points the session bus at a socket path that does not exist, opens AppStorg over a temporary
 * store, and checks that the key reads as empty while one set afterwards can be read back.
 */
#include "config/app_controller/storg/app_storg.h"

#include <QCoroTask>
#include <QTemporaryDir>
#include <QtTest>

// Without a reachable credential store the app still opens, with an empty key and a clear log line.
class TestCredentialStoreUnavailable : public QObject {
    Q_OBJECT
private slots:
    void noSessionBusGivesAnEmptyKey()
    {
        QTemporaryDir dir;
        // Doubles as an assertion: QtTest fails the test if no matching warning arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("credential store: reading apiKey failed")));
        auto storg = QCoro::waitFor(AppStorg::open(KeyValueBox::open(dir.path(), QStringLiteral("appConfig")),
                                                   CredentialStore(QStringLiteral("tolvik-test"))));
        QCOMPARE(storg->getApiKey(), QString());
        storg->setApiKey(QStringLiteral("sk-x"));
        QCOMPARE(storg->getApiKey(), QStringLiteral("sk-x"));
        QTest::qWait(200);
    }
};

int main(int argc, char **argv)
{
    // Set before the application object exists, so everything started from here on sees the dead
    // address.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    QCoreApplication app(argc, argv);
    TestCredentialStoreUnavailable test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_credential_store_unavailable.moc"
