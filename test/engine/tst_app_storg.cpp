/*
 * Exercises the stored app settings, which live in two places: a JSON box file in a temporary
 * folder and an API key in the credential store. Opening a second AppStorg on the same folder and
 * store stands for a restart, and reading the raw file shows what really reached the disk. A key
 * set through AppStorg is visible at once but arrives in the store later, so the tests poll for it
 * there. The last case drives the language through AppControllerCubit on top of the same storage.
 */
#include "config/app_controller/add_controller_cubit.h"
#include "config/app_controller/storg/app_storg.h"

#include <QCoroTask>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

class TestAppStorg : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // A fresh credential-store service per test keeps the cases apart.
    CredentialStore freshStore() const { return CredentialStore(QStringLiteral("tolvik-test-") + QUuid::createUuid().toString(QUuid::Id128)); }
    // Blocks until the box is open and the stored key has been read, so getApiKey can be checked
    // straight afterwards.
    std::unique_ptr<AppStorg> open(const CredentialStore &store)
    {
        return QCoro::waitFor(AppStorg::open(KeyValueBox::open(dir.path(), QStringLiteral("appConfig")), store));
    }
    // Reads the bytes from disk instead of asking the box, so a key left in the file would show
    // up.
    QByteArray boxFile() const
    {
        QFile f(dir.filePath(QStringLiteral("appConfig.json")));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    void waitForKeyWrites() { QTest::qWait(300); }

private slots:
    // QtTest runs this before each test function. Removing the folder also clears boxes and
    // damaged copies of earlier cases, and mkpath is needed because removeRecursively deletes the
    // folder itself.
    void init() { QDir(dir.path()).removeRecursively(), QDir().mkpath(dir.path()); }

    void emptyBoxGivesDefaults()
    {
        auto storg = open(freshStore());
        QCOMPARE(storg->getLang(), QStringLiteral("ar"));
        QCOMPARE(storg->getApiKey(), QString());
        QCOMPARE(storg->getUrlPrivate(), QString());
    }

    void valuesSurviveARestartAndTheKeyNeverReachesTheBox()
    {
        const CredentialStore store = freshStore();
        {
            auto storg = open(store);
            storg->setLang(QStringLiteral("tw"));
            storg->setUrlPrivate(QStringLiteral("https://example.org/doc"));
            // Two writes in a row: the store must end up with the second key, whatever the first
            // write is still doing.
            storg->setApiKey(QStringLiteral("sk-first"));
            storg->setApiKey(QStringLiteral("sk-secret-123"));
            QCOMPARE(storg->getApiKey(), QStringLiteral("sk-secret-123")); // at once, before the store answers
            // The wait stays inside the block so that the key has landed before this storg is
            // destroyed and the next one reads the store.
            QTRY_VERIFY(QCoro::waitFor(store.read(QStringLiteral("apiKey"))) == QStringLiteral("sk-secret-123"));
        }
        auto again = open(store);
        QCOMPARE(again->getLang(), QStringLiteral("tw"));
        QCOMPARE(again->getUrlPrivate(), QStringLiteral("https://example.org/doc"));
        QCOMPARE(again->getApiKey(), QStringLiteral("sk-secret-123"));
        // The prefix is shared by both keys set above, so this one check covers the overwritten
        // key too.
        QVERIFY(!boxFile().contains("sk-"));
        QVERIFY(!boxFile().contains("apiKey"));
        QCoro::waitFor(store.remove(QStringLiteral("apiKey")));
    }

    void plaintextKeyFromAnOlderVersionMovesToTheStore()
    {
        {
            // The block closes the file, which flushes it to disk before the storage opens it.
            QFile f(dir.filePath(QStringLiteral("appConfig.json")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(R"({"langKey":"en","apiKey":"sk-legacy"})");
        }
        const CredentialStore store = freshStore();
        auto storg = open(store);
        QCOMPARE(storg->getApiKey(), QStringLiteral("sk-legacy"));
        QCOMPARE(storg->getLang(), QStringLiteral("en"));
        QVERIFY(!boxFile().contains("sk-legacy"));
        // No polling here: the move to the store must be finished by the time open returns.
        QCOMPARE(QCoro::waitFor(store.read(QStringLiteral("apiKey"))), std::optional<QString>(QStringLiteral("sk-legacy")));
        QCoro::waitFor(store.remove(QStringLiteral("apiKey")));
    }

    // A key with a line break would add header lines to every request: neither a stored one nor a new one is used.
    void keyWithControlCharactersIsNeverUsed()
    {
        const CredentialStore store = freshStore();
        // Written straight to the store, because setApiKey would refuse this text.
        QVERIFY(QCoro::waitFor(store.write(QStringLiteral("apiKey"), QStringLiteral("sk-old\r\nX-Injected: yes"))));
        QTest::ignoreMessage(QtWarningMsg, "storage: the stored API key holds control characters and is not used");
        auto storg = open(store);
        QCOMPARE(storg->getApiKey(), QString());
        // A good key is set first so that the refusal can be seen to keep the earlier key instead
        // of clearing it.
        storg->setApiKey(QStringLiteral("sk-good"));
        QTest::ignoreMessage(QtWarningMsg, "storage: an API key with control characters was refused");
        storg->setApiKey(QStringLiteral("sk-new\nX-Injected: yes"));
        QCOMPARE(storg->getApiKey(), QStringLiteral("sk-good"));
        QCoro::waitFor(store.remove(QStringLiteral("apiKey")));
    }

    void keyReadLaterIsReadOnceAndYieldsToAKeySetMeanwhile()
    {
        const CredentialStore store = freshStore();
        QVERIFY(QCoro::waitFor(store.write(QStringLiteral("apiKey"), QStringLiteral("sk-stored"))));
        auto storg = AppStorg::openWithoutKey(KeyValueBox::open(dir.path(), QStringLiteral("appConfig")), store);
        QCOMPARE(storg->getApiKey(), QString());
        QVERIFY(!storg->isApiKeyLoaded());
        QSignalSpy loaded(storg.get(), &AppStorg::apiKeyLoaded);
        // QCoro tasks start running when called, so the second call arrives while the first read
        // may still be under way. Both must finish, in either order of waiting, with a single
        // apiKeyLoaded signal.
        QCoro::Task<> first = storg->loadApiKey();
        QCoro::Task<> second = storg->loadApiKey();
        QCoro::waitFor(std::move(second));
        QCoro::waitFor(std::move(first));
        QCOMPARE(loaded.count(), 1);
        QVERIFY(storg->isApiKeyLoaded());
        QCOMPARE(storg->getApiKey(), QStringLiteral("sk-stored"));
        // With the key already loaded, a further call completes without a second signal.
        QCoro::waitFor(storg->loadApiKey());
        QCOMPARE(loaded.count(), 1);

        auto later = AppStorg::openWithoutKey(KeyValueBox::open(dir.path(), QStringLiteral("appConfig")), store);
        // The store still holds sk-stored when this read begins. The key set before the read is
        // awaited must win, or the late result would bring the old key back.
        QCoro::Task<> reading = later->loadApiKey();
        later->setApiKey(QStringLiteral("sk-newer"));
        QCoro::waitFor(std::move(reading));
        QCOMPARE(later->getApiKey(), QStringLiteral("sk-newer"));
        QTRY_VERIFY(QCoro::waitFor(store.read(QStringLiteral("apiKey"))) == QStringLiteral("sk-newer"));
        QCoro::waitFor(store.remove(QStringLiteral("apiKey")));
    }

    void damagedBoxStartsWithDefaultsAndIsKept()
    {
        {
            QFile f(dir.filePath(QStringLiteral("appConfig.json")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The text breaks off after a complete langKey entry. The tr is still not salvaged:
            // the language falls back to ar.
            f.write("{\"langKey\": \"tr\", trunc");
        }
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("box appConfig was unreadable")));
        auto storg = open(freshStore());
        QCOMPARE(storg->getLang(), QStringLiteral("ar"));
        // The wildcard stands for a suffix that the test does not fix; exactly one copy must
        // exist, with the damaged bytes unchanged.
        const QStringList kept = QDir(dir.path()).entryList({QStringLiteral("appConfig.json.damaged-*")});
        QCOMPARE(kept.size(), 1);
        QFile damaged(dir.filePath(kept.first()));
        QVERIFY(damaged.open(QIODevice::ReadOnly));
        QCOMPARE(damaged.readAll(), QByteArray("{\"langKey\": \"tr\", trunc"));
        // The box must be writable again after the damage. The second open happens while the first
        // storg is alive, so the new value has to be on disk already.
        storg->setLang(QStringLiteral("en"));
        QCOMPARE(open(freshStore())->getLang(), QStringLiteral("en"));
    }

    void changeLangEmitsAtOnceAndIsStored()
    {
        const CredentialStore store = freshStore();
        auto storg = open(store);
        AppControllerCubit cubit(*storg, storg->getLang());
        QCOMPARE(cubit.state().locale, QStringLiteral("ar"));
        QSignalSpy spy(&cubit, &AppControllerCubit::stateChanged);
        cubit.changeLang(QStringLiteral("tw"));
        // The event loop has not run since changeLang, so the signal must have been emitted within
        // the call.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(cubit.state().locale, QStringLiteral("tw"));
        cubit.changeLang(QStringLiteral("tw"));
        QCOMPARE(spy.count(), 1); // an equal state is not published
        QCOMPARE(open(store)->getLang(), QStringLiteral("tw"));
    }
};

QTEST_GUILESS_MAIN(TestAppStorg)
#include "tst_app_storg.moc"
