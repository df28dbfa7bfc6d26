#include "components/toast_layer.h"
#include "config/app_controller/storg/app_storg.h"
#include "feature/settings/bloc/settings_cubit.h"
#include "feature/settings/view/settings_dialog.h"
#include "support/screen_harness.h"
#include "support/silent_secret_service.h"

#include <QtTest>

// A keyring that keeps the app waiting (its password prompt is up): the home screen comes up all the
// same, and the first wait for the keyring says why a password prompt may show.
class TestKeyringWaiting : public QObject {
    Q_OBJECT
    SilentSecretService secrets;

private slots:
    void initTestCase() { QVERIFY(secrets.isRunning()); }

    void theHomeScreenComesUpAndThePromptIsExplained_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::newRow("en") << "en";
        QTest::newRow("ar") << "ar";
    }
    void theHomeScreenComesUpAndThePromptIsExplained()
    {
        QFETCH(QString, lang);
        ScreenHarness h(lang, {}, {1280, 800}, "[maker]\nname=Nordvik Studio\n", false);
        h.app->start();
        h.app->show();
        QTRY_COMPARE_WITH_TIMEOUT(h.app->navigator().currentRouteName(), QStringLiteral("/home_screen"), 9000);
        QVERIFY(!h.scope().appStorg().isApiKeyLoaded());
        QCOMPARE(h.context().toasts.currentText(), QString());

        // Settings is the first to need the keys; the keyring does not answer.
        auto *dialog = new SettingsDialog(h.scope(), false, h.app.get());
        dialog->present();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QTRY_COMPARE_WITH_TIMEOUT(h.context().toasts.currentText(), h.scope().langKey().credentialStoreMayAsk(), 10000);
        QVERIFY(!h.scope().appStorg().isApiKeyLoaded());
        QVERIFY(ScreenHarness::saveScreenshot(h.app.get(), QStringLiteral("keyring_waiting_") + lang));
        dialog->reject();
    }
};

QTEST_MAIN(TestKeyringWaiting)
#include "tst_keyring_waiting.moc"
