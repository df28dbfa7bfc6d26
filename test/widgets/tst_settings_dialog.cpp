/*
 * Drives the settings dialog with simulated keys and clicks against a local StandIn server, and
 * checks what it shows, what it tells a screen reader and what it stores. Each test builds its own
 * harness, then goes through open(), which waits until the server's model list has arrived. Input
 * runs from the fields to the cubit and reaches AppStorg on Save, so the state is checked before
 * saving and the storage after it. One server is shared by the whole class, while the app and its
 * dialog are new for each test.
 */
#include "config/app_controller/storg/app_storg.h"
#include "feature/settings/bloc/settings_cubit.h"
#include "feature/settings/view/settings_dialog.h"
#include "support/screen_harness.h"
#include "support/stand_in.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

namespace {

// The dialog's own control that holds the keyboard focus (a drop-down's text line counts as the drop-down).
QString focusedControl()
{
    // Typing into an editable drop-down focuses the line edit inside it, so the walk goes up the
    // parents until it meets a name that starts with "settings".
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (w->objectName().startsWith(QLatin1String("settings")))
            return w->objectName();
    }
    return QStringLiteral("(none)");
}

} // namespace

class TestSettingsDialog : public QObject {
    Q_OBJECT
    std::unique_ptr<StandIn> standIn;

    // moreConfig is added after the [servers] entry. Text that opens with its own header, such as
    // "[secrets]", starts a new section, while a bare key=value line would still belong to
    // [servers].
    std::unique_ptr<ScreenHarness> harness(const QString &lang, const QByteArray &moreConfig = {})
    {
        const QByteArray config = "[servers]\nopenAiBaseUrl=" + standIn->baseUrl().toUtf8() + "\n" + moreConfig;
        auto h = std::make_unique<ScreenHarness>(lang, MyApp::PageFactory{}, QSize{1280, 800}, config);
        // The prompt library's key, which goes to the configured server.
        h->scope().appStorg().setApiKey(QStringLiteral("sk-library-key"));
        h->app->show();
        return h;
    }
    // Guarded: the dialog deletes itself once closed, and Save closes it only after the key is kept.
    static QPointer<SettingsDialog> open(ScreenHarness &h)
    {
        // QVERIFY cannot be used in here, because on failure it returns without a value. A failed
        // wait is told by a null pointer instead, so callers must check the result before using
        // it.
        auto *dialog = new SettingsDialog(h.scope(), false, h.app.get());
        dialog->present();
        if (!QTest::qWaitForWindowExposed(dialog))
            return nullptr;
        // The window can be exposed while the model list is still being fetched. Waiting up to 10
        // seconds for "loaded" lets the tests pick a model at once.
        const bool listed = QTest::qWaitFor(
            [dialog] { return dialog->cubit().state().modelsStatus == SettingsState::ListStatus::loaded; }, 10000);
        return listed ? dialog : nullptr;
    }

private slots:
    // Runs once, before the tests, so standIn exists by the time harness() asks it for its
    // address.
    void initTestCase()
    {
        standIn = std::make_unique<StandIn>();
        QVERIFY(standIn->isRunning());
    }
    // The harness's credential-store service is shared with the other widget tests.
    void cleanup() { QCoro::waitFor(CredentialStore(QStringLiteral("tolvik-widget-test")).remove(QStringLiteral("userApiKey"))); }

    void everyFieldIsReachedByTabInOrder()
    {
        auto h = harness(QStringLiteral("en"));
        QPointer<SettingsDialog> dialog = open(*h);
        QVERIFY(dialog);
        QCOMPARE(focusedControl(), QStringLiteral("settingsServer"));
        QStringList order{focusedControl()};
        // The starting field plus six Tabs gives the seven names below. The focused widget is
        // asked for again on each turn because the previous Tab has moved the focus.
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order << focusedControl();
        }
        // The built-in voice box is missing from this list because it is hidden here, and Qt's Tab
        // order skips hidden widgets. When it is shown, it comes right after settingsApiKey.
        QCOMPARE(order, (QStringList{"settingsServer", "settingsChatModel", "settingsTranscriptionModel", "settingsApiKey",
                                     "settingsTest", "settingsCancel", "settingsSave"}));
        // Every field carries the name a screen reader says.
        QCOMPARE(dialog->serverField()->accessibleName(), h->scope().langKey().settingsServer());
        QCOMPARE(dialog->chatModelField()->accessibleName(), h->scope().langKey().settingsChatModel());
        QCOMPARE(dialog->keyField()->accessibleName(), h->scope().langKey().settingsApiKey());
        QCOMPARE(dialog->accessibleName(), h->scope().langKey().settings());
        // Without a speech service the built-in voice reads anyway: there is nothing to choose.
        QVERIFY(!dialog->builtInVoiceBox()->isVisible());
    }

    void withASpeechServiceTheBuiltInVoiceCanBeChosen()
    {
        // The speechGenToken entry is what makes the box appear; the test above has the same
        // set-up without it.
        auto h = harness(QStringLiteral("en"), "[secrets]\nspeechGenToken=0123456789abcdef\n");
        QPointer<SettingsDialog> dialog = open(*h);
        QVERIFY(dialog);
        QVERIFY(dialog->builtInVoiceBox()->isVisible());
        QVERIFY(!dialog->builtInVoiceBox()->isChecked());
        QCOMPARE(dialog->builtInVoiceBox()->accessibleName(), h->scope().langKey().settingsBuiltInVoice());
        dialog->keyField()->setFocus();
        QTest::keyClick(dialog->keyField(), Qt::Key_Tab);
        QCOMPARE(focusedControl(), QStringLiteral("settingsBuiltInVoice"));
        // Space toggles the focused check box. The cubit holds the choice straight away, and the
        // storage is looked at only after Save.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(dialog->cubit().state().builtInVoice);
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        // Closing takes some turns of the event loop. The QPointer turns null when the dialog is
        // destroyed, so this waits for the deletion and not just for the window to hide.
        QTRY_VERIFY(!dialog);
        QVERIFY(h->scope().appStorg().getUserService().builtInVoice);

        // A second dialog on the same harness starts with a new widget, so a ticked box must come
        // from the saved choice.
        QPointer<SettingsDialog> again = open(*h);
        QVERIFY(again);
        QVERIFY(again->builtInVoiceBox()->isChecked());
        QTest::mouseClick(again->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(!again->isVisible());
    }

    void theKeyIsMaskedAndOnceSavedShowsOnlyItsLastFour()
    {
        auto h = harness(QStringLiteral("en"));
        QPointer<SettingsDialog> dialog = open(*h);
        QVERIFY(dialog);
        // findText gives -1 for a missing entry, and setCurrentIndex(-1) would quietly clear the
        // selection, so the model is looked for first.
        QVERIFY(dialog->chatModelField()->findText(QStringLiteral("standin-large")) >= 0);
        dialog->chatModelField()->setCurrentIndex(dialog->chatModelField()->findText(QStringLiteral("standin-large")));
        dialog->keyField()->setFocus();
        QTest::keyClicks(dialog->keyField(), QStringLiteral("sk-widget-secret-7890"));
        // In Password mode displayText() returns the mask characters while text() still holds the
        // typed key, which is why the check reads displayText().
        QCOMPARE(dialog->keyField()->echoMode(), QLineEdit::Password);
        QVERIFY(!dialog->keyField()->displayText().contains(QLatin1String("secret")));
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(!dialog);
        QCOMPARE(h->scope().appStorg().getUserApiKey(), QStringLiteral("sk-widget-secret-7890"));
        QCOMPARE(h->scope().appStorg().getUserService().chatModel, QStringLiteral("standin-large"));

        QPointer<SettingsDialog> again = open(*h);
        QVERIFY(again);
        // The saved key is not put back in the field. Only the status line hints at it, by its
        // last four characters: "sk-widget-secret-7890" is shown by "7890", and "secret" must not
        // appear.
        QVERIFY(again->keyField()->text().isEmpty());
        QVERIFY(again->keyStatus()->isVisible());
        QVERIFY(again->keyStatus()->text().contains(QLatin1String("7890")));
        QVERIFY(!again->keyStatus()->text().contains(QLatin1String("secret")));
        QVERIFY(again->inEffect()->text().contains(h->scope().langKey().settingsInEffectKey(h->scope().langKey().settingsOriginYours())));
        // "Use the default key" gives the key up on saving.
        QVERIFY(again->useDefaultKeyButton()->isVisible());
        // The click only marks the key for removal, and the status line says what will happen. The
        // stored key is checked as empty after Save has closed the dialog.
        QTest::mouseClick(again->useDefaultKeyButton(), Qt::LeftButton);
        QCOMPARE(again->keyStatus()->text(), h->scope().langKey().settingsKeyWillBeDefault());
        QTest::mouseClick(again->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(!again);
        QCOMPARE(h->scope().appStorg().getUserApiKey(), QString());
    }

    void badInputIsToldAndPlainHttpWarned()
    {
        auto h = harness(QStringLiteral("en"));
        QPointer<SettingsDialog> dialog = open(*h);
        QVERIFY(dialog);
        QVERIFY(!dialog->warningLine()->isVisible());
        // Selecting everything makes the first typed character replace the old address, so the new
        // one is not added to its end.
        dialog->serverField()->selectAll();
        QTest::keyClicks(dialog->serverField(), QStringLiteral("http://192.168.1.20:8080"));
        // There is no wait here: the warning has to follow the typing itself, not a later save or
        // a reply from the server.
        QVERIFY(dialog->warningLine()->isVisible());
        QCOMPARE(dialog->warningLine()->text(), h->scope().langKey().settingsCleartextWarning());
        dialog->serverField()->selectAll();
        QTest::keyClicks(dialog->serverField(), QStringLiteral("gopher://example.com"));
        // The warning is about plain http, so it goes away for a gopher address. That address is
        // turned down by Save instead, which keeps the dialog open.
        QVERIFY(!dialog->warningLine()->isVisible());
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->problemLines()->text(), h->scope().langKey().settingsProblemServer());
        // Announced: the line is named with what it says (the offscreen platform has no bus to hear the alert).
        QCOMPARE(dialog->problemLines()->accessibleName(), dialog->problemLines()->text());
        // A refused save must leave nothing behind, so the stored choice still equals a
        // default-built one.
        QCOMPARE(h->scope().appStorg().getUserService(), UserServiceChoice{});
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(!dialog->isVisible());
    }

    void theTestSaysWhatHappenedAndIsAnnounced_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("works");
        QTest::newRow("works") << "" << true;
        QTest::newRow("key refused") << "status:401" << false;
    }
    void theTestSaysWhatHappenedAndIsAnnounced()
    {
        QFETCH(QString, fault);
        QFETCH(bool, works);
        // The server outlives each harness, so every row sets its own fault for the chat path
        // before the dialog sends its test request.
        standIn->setFault(QStringLiteral("/v1/chat/completions"), fault);
        auto h = harness(QStringLiteral("en"));
        QPointer<SettingsDialog> dialog = open(*h);
        QVERIFY(dialog);
        QTest::mouseClick(dialog->testButton(), Qt::LeftButton);
        const AppLocalizations &t = h->scope().langKey();
        // The expected text for the working row comes from the dialog's own verdictText, so this
        // checks that the right verdict, with its model and status 200, reaches the line. The 401
        // row must give the key-refused text.
        const QString expected = works ? SettingsDialog::verdictText(t, {ProbeVerdict::works, QStringLiteral("gpt-3.5-turbo"), 200})
                                       : t.settingsTestKeyRefused();
        QTRY_COMPARE(dialog->testResult()->text(), expected);
        QCOMPARE(dialog->testResult()->accessibleName(), expected);
        standIn->setFault(QStringLiteral("/v1/chat/completions"), QString());
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    }

    void screenshots_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::newRow("ar") << "ar";
        QTest::newRow("en") << "en";
    }
    void screenshots()
    {
        QFETCH(QString, lang);
        auto h = harness(lang);
        // Saved before the dialog opens, so the picture shows the dialog as it looks with a key
        // already stored.
        QVERIFY(QCoro::waitFor(h->scope().appStorg().setUserApiKey(QStringLiteral("sk-shown-only-as-1234"))));
        QPointer<SettingsDialog> dialog = open(*h);
        QVERIFY(dialog);
        QTest::mouseClick(dialog->testButton(), Qt::LeftButton);
        // Both parts are needed: no test may still be running, and a result must have arrived.
        QTRY_VERIFY(!dialog->cubit().state().testing && dialog->cubit().state().testResult);
        // An address off this machine shows the warning; set while the field has no focus, so nothing asks it
        // for its models (tests reach loopback only).
        dialog->serverField()->setText(QStringLiteral("http://192.168.1.20:8080"));
        // QLineEdit sends no textEdited signal for setText, so the cubit is given the address
        // directly.
        dialog->cubit().setServer(dialog->serverField()->text());
        QVERIFY(dialog->warningLine()->isVisible());
        // Arabic is mirrored: the labels stand on the right of their fields.
        QWidget *serverLabel = nullptr;
        // The label is found by its buddy, the field it belongs to, so the search does not depend
        // on the translated text.
        for (QLabel *l : dialog->findChildren<QLabel *>()) {
            if (l->buddy() == dialog->serverField())
                serverLabel = l;
        }
        QVERIFY(serverLabel);
        // One comparison serves both languages: in Arabic both sides are true, in English both are
        // false.
        QCOMPARE(serverLabel->x() > dialog->serverField()->x(), lang == QLatin1String("ar"));
        QApplication::processEvents();
        QVERIFY(ScreenHarness::saveScreenshot(h->app.get(), QStringLiteral("settings_dialog_") + lang));
        dialog->reject();
        h->scope().appStorg().setUserApiKey(QString());
    }
};

// QTEST_MAIN writes a main() that creates the application and runs the slots. The .moc include is
// needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestSettingsDialog)
#include "tst_settings_dialog.moc"
