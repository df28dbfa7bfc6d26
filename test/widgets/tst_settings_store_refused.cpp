/*
 * Follows one key through a credential store that cannot be reached, once in English and once in
 * Arabic. main() points the session bus at a path that does not exist before anything can connect
 * to it. The test then saves a key and a model, sees the model kept and the key refused, accepts
 * the key for this session, and saves again to close the dialog.
 */
#include "config/app_controller/storg/app_storg.h"
#include "feature/settings/bloc/settings_cubit.h"
#include "feature/settings/view/settings_dialog.h"
#include "support/screen_harness.h"
#include "support/stand_in.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

// Settings where the credential store refuses every key (no session bus here, as with no Secret Service
// or a cancelled unlock prompt): Save says so and stays open, and the key can serve this session only.
class TestSettingsStoreRefused : public QObject {
    Q_OBJECT
    StandIn standIn;

private slots:
    void initTestCase() { QVERIFY(standIn.isRunning()); }

    void aRefusedKeyIsToldAndCanServeThisSession_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::newRow("en") << "en";
        QTest::newRow("ar") << "ar";
    }
    void aRefusedKeyIsToldAndCanServeThisSession()
    {
        QFETCH(QString, lang);
        ScreenHarness h(lang, {}, {1280, 800}, "[servers]\nopenAiBaseUrl=" + standIn.baseUrl().toUtf8() + "\n");
        h.app->show();
        const AppLocalizations &t = h.scope().langKey();
        QPointer<SettingsDialog> dialog = new SettingsDialog(h.scope(), true, h.app.get());
        dialog->present();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // The model is picked from the fetched list, so the list has to be loaded before findText
        // can find it.
        QTRY_COMPARE(dialog->cubit().state().modelsStatus, SettingsState::ListStatus::loaded);
        dialog->chatModelField()->setCurrentIndex(dialog->chatModelField()->findText(QStringLiteral("standin-large")));
        dialog->keyField()->setFocus();
        QTest::keyClicks(dialog->keyField(), QStringLiteral("sk-refused-2468"));
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);

        // The condition is evaluated again on each poll, so the pointer is checked first in case
        // the dialog has closed and deleted itself.
        QTRY_VERIFY(dialog && dialog->keyNotKeptLine()->isVisible());
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->keyNotKeptLine()->text(), t.settingsKeyNotKept());
        // The whole sentence shows: its label is as tall as its wrapped lines.
        QLabel *notKept = dialog->keyNotKeptLine();
        // heightForWidth gives the height the wrapped text needs at the label's present width. A
        // label 20 px high whose text needs 40 px would be cut off and fail. The layout may settle
        // late, hence the retry.
        QTRY_VERIFY2(notKept->height() >= notKept->heightForWidth(notKept->width()),
                     qPrintable(QStringLiteral("%1 px for %2 px of text at %3 px wide").arg(notKept->height())
                                    .arg(notKept->heightForWidth(notKept->width())).arg(notKept->width())));
        // Announced: named with what it says.
        QCOMPARE(dialog->keyNotKeptLine()->accessibleName(), t.settingsKeyNotKept());
        QVERIFY(dialog->sessionOnlyButton()->isVisible());
        QCOMPARE(dialog->sessionOnlyButton()->text(), t.settingsUseKeyForSession());
        QVERIFY(!dialog->keyStatus()->isVisible());
        // The save is split: the refused key is not in use, yet the model chosen along with it is
        // stored.
        QCOMPARE(h.scope().appStorg().getUserApiKey(), QString());
        QCOMPARE(h.scope().appStorg().getUserService().chatModel, QStringLiteral("standin-large"));
        QApplication::processEvents();
        QVERIFY(ScreenHarness::saveScreenshot(h.app.get(), QStringLiteral("settings_key_not_kept_") + lang));

        QTest::mouseClick(dialog->sessionOnlyButton(), Qt::LeftButton);
        QVERIFY(!dialog->keyNotKeptLine()->isVisible());
        QVERIFY(!dialog->sessionOnlyButton()->isVisible());
        QVERIFY(dialog->keyStatus()->isVisible());
        // U+2066 and U+2069 isolate the hint as left-to-right text, so "…2468" keeps its order
        // inside the Arabic sentence.
        QCOMPARE(dialog->keyStatus()->text(),
                 t.settingsKeySessionOnly(QChar(0x2066) + QStringLiteral("…2468") + QChar(0x2069)));
        QVERIFY(!dialog->keyStatus()->text().contains(QLatin1String("refused")));
        QVERIFY(dialog->keyField()->text().isEmpty());
        // The same getter now returns the session key, so only isUserApiKeySessionOnly() tells it
        // from a stored one.
        QCOMPARE(h.scope().appStorg().getUserApiKey(), QStringLiteral("sk-refused-2468"));
        QVERIFY(h.scope().appStorg().isUserApiKeySessionOnly());
        QApplication::processEvents();
        QVERIFY(ScreenHarness::saveScreenshot(h.app.get(), QStringLiteral("settings_key_session_only_") + lang));

        // The key field is empty by now, so this Save brings no new key to the store and the
        // dialog can close.
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(!dialog);
    }
};

int main(int argc, char **argv)
{
    // This must come before the application and any bus connection, since the address is read when
    // connecting. QTEST_MAIN would leave no place for it, so main() is written by hand.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    QApplication app(argc, argv);
    TestSettingsStoreRefused test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_settings_store_refused.moc"
