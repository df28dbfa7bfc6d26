#include "config/app_controller/storg/app_storg.h"
#include "support/silent_secret_service.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// A credential store that does not answer, as while the system asks for a locked keyring's password:
// the wait is told once it has lasted, and only once; the key set meanwhile is in use all the same.
class TestCredentialStoreWaiting : public QObject {
    Q_OBJECT
    SilentSecretService secrets;

private slots:
    void initTestCase() { QVERIFY(secrets.isRunning()); }

    void aLongWaitIsToldOnce()
    {
        QTemporaryDir dir;
        std::unique_ptr<AppStorg> storg = AppStorg::openWithoutKey(KeyValueBox::open(dir.path(), QStringLiteral("appConfig")),
                                                                   CredentialStore(QStringLiteral("tolvik-test-waiting")));
        QSignalSpy waiting(storg.get(), &AppStorg::credentialStoreWaiting);
        // The prompt library's key, as the home screen stores it.
        storg->setApiKey(QStringLiteral("sk-library"));
        QCOMPARE(storg->getApiKey(), QStringLiteral("sk-library"));
        // A store that answers soon is never told of; this one is, once it has kept the app waiting.
        QTest::qWait(CredentialStoreWaitWatch::waitMs / 2);
        QCOMPARE(waiting.size(), 0);
        QVERIFY(waiting.wait(10000));
        QVERIFY(secrets.heldCalls() > 0);

        // Reading the keys waits too; it is not told again.
        storg->loadApiKey();
        QVERIFY(!storg->isApiKeyLoaded());
        QTest::qWait(CredentialStoreWaitWatch::waitMs + 500);
        QCOMPARE(waiting.size(), 1);
        QVERIFY(!storg->isApiKeyLoaded());
    }
};

QTEST_MAIN(TestCredentialStoreWaiting)
#include "tst_credential_store_waiting.moc"
