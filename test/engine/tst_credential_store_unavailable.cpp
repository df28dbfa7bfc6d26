#include "config/app_controller/storg/app_storg.h"
#include "feature/chat/bloc/chat_bloc.h"
#include "feature/settings/bloc/settings_cubit.h"
#include "support/chat_fixture.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString completions = QStringLiteral("/v1/chat/completions");

// A first run (no configuration file) whose standard server is the stand-in.
AppSettings firstRunOn(const QString &baseUrl)
{
    AppSettings settings;
    settings.fileMissing = true;
    settings.openAiBaseUrl = baseUrl;
    return settings;
}

} // namespace

// Without a reachable credential store (no session bus here, as with no Secret Service or a locked
// collection) the app still opens and works, and says what it could not keep.
class TestCredentialStoreUnavailable : public QObject {
    Q_OBJECT
    StandIn standIn;

private slots:
    void initTestCase() { QVERIFY(standIn.isRunning()); }
    void init() { standIn.reset(); }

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

    // Save with a key the store refuses: not called saved, the other choices kept, and the key offered
    // for this session only, which then serves questions until the app closes.
    void aKeyTheStoreRefusesServesThisSessionOnly()
    {
        EngineScope env(firstRunOn(standIn.baseUrl()));
        QSignalSpy waiting(&env.scope().appStorg(), &AppStorg::credentialStoreWaiting);
        SettingsCubit cubit(env.scope(), true);
        cubit.setChatModel(QStringLiteral("standin-large"));
        cubit.setNewKey(QStringLiteral("sk-session-4321"));
        QVERIFY(!QCoro::waitFor(cubit.save()));
        QVERIFY(cubit.state().keyNotKept);
        QVERIFY(!cubit.state().saving);
        QVERIFY(!cubit.state().userKeySet);
        QCOMPARE(env.scope().appStorg().getUserApiKey(), QString());
        QCOMPARE(env.scope().appStorg().getUserService().chatModel, QStringLiteral("standin-large"));
        QCOMPARE(cubit.state().effective.chatModel, QStringLiteral("standin-large"));
        // Editing the key withdraws the offer; saving the same key again meets the same refusal.
        cubit.setNewKey(QStringLiteral("sk-session-432"));
        QVERIFY(!cubit.state().keyNotKept);
        cubit.setNewKey(QStringLiteral("sk-session-4321"));
        QVERIFY(!QCoro::waitFor(cubit.save()));
        QVERIFY(cubit.state().keyNotKept);

        cubit.useKeyForSession();
        QVERIFY(!cubit.state().keyNotKept);
        QVERIFY(!cubit.state().keyWanted);
        QVERIFY(cubit.state().userKeySet && cubit.state().userKeySessionOnly);
        QCOMPARE(cubit.state().userKeyLastFour, QStringLiteral("4321"));
        QCOMPARE(cubit.state().effective.keyOrigin, ServiceOrigin::yours);
        QVERIFY(QCoro::waitFor(cubit.save()));

        ChatBloc bloc(env.scope(), false, false);
        QTRY_COMPARE(chatRequests(standIn, completions, true).size(), 1);
        QCOMPARE(chatRequests(standIn, completions, true).first().value(QStringLiteral("headers")).toObject()
                     .value(QStringLiteral("authorization")).toString(),
                 QStringLiteral("Bearer sk-session-4321"));
        bloc.close();
        // A store that refuses at once asks for no password.
        QTest::qWait(CredentialStoreWaitWatch::waitMs + 200);
        QCOMPARE(waiting.size(), 0);

        // The next start has the choices but no key.
        auto restarted = QCoro::waitFor(AppStorg::open(KeyValueBox::open(env.folder(), QStringLiteral("appConfig")),
                                                       CredentialStore(env.credentialService())));
        QCOMPARE(restarted->getUserService().chatModel, QStringLiteral("standin-large"));
        QCOMPARE(restarted->getUserApiKey(), QString());
    }

    // With no key to be had, neither a typed question nor a spoken one goes out: Settings is asked for.
    void withoutAKeyNothingIsSentAndSettingsIsAskedFor()
    {
        EngineScope env(firstRunOn(standIn.baseUrl()));
        ChatBloc bloc(env.scope(), false, false);
        QSignalSpy wanted(&bloc, &ChatBloc::serviceSettingsWanted);
        QVERIFY(wanted.wait(5000));
        bloc.add(RecordAudio{false});
        QTRY_COMPARE(wanted.size(), 2);
        QCOMPARE(env.fakes().audioRecorder->starts, 0);
        QVERIFY(!bloc.state().isRecordAudio && !bloc.state().isPrepareAudio);
        QTest::qWait(200);
        QCOMPARE(standIn.requests().size(), 0);
        bloc.close();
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
