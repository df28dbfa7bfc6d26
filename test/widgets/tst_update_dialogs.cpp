#include "config/app_controller/add_controller_cubit.h"
#include "config/assets/app_fonts.h"
#include "core/custom_text/app_text.h"
#include "core/update/auto_update_cubit.h"
#include "feature/home/view/dialogs/dialog_text_button.h"
#include "feature/home/view/dialogs/download_dialog.h"
#include "feature/home/view/dialogs/download_progress_ring.h"
#include "feature/home/view/dialogs/update_dialog.h"
#include "feature/home/view/dialogs/update_icon_button.h"
#include "support/stand_in.h"
#include "support/update_test_support.h"
#include "test_paths.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QtTest>

namespace {

constexpr int flowTimeoutMs = 30000;

// The dialog over the home screen's background colour, as people see it.
void saveScreenshot(QWidget &dialog, const QString &name)
{
    // Lets pending layout and language events take effect before the picture is taken.
    QApplication::processEvents();
    const QPixmap shot = dialog.grab();
    QPixmap canvas(shot.size());
    // An opaque ground, so that transparent parts of the dialog show the home colour in the saved
    // file.
    canvas.fill(QColor(0x1e, 0x1e, 0x1e));
    // The painter is a temporary that ends with this statement, so the pixmap is no longer being
    // painted on when it is saved.
    QPainter(&canvas).drawPixmap(0, 0, shot);
    QDir().mkpath(QStringLiteral(TOLVIK_BUILD_DIR "/screenshots"));
    // Returns from this helper only; the calling test is marked as failed but carries on.
    QVERIFY(canvas.save(QStringLiteral(TOLVIK_BUILD_DIR "/screenshots/%1.png").arg(name)));
}

// An empty address suits tests that set the state themselves and fetch nothing.
AppSettings settingsFor(const QString &baseUrl)
{
    AppSettings settings;
    settings.updateBaseUrl = baseUrl;
    settings.updatePublisherIdentity = testPublisherIdentity();
    return settings;
}

// The visibility of the three controls as one value, so that a single comparison covers the
// combination and a failure prints all of it.
struct Shown {
    bool pauseResume;
    bool retry;
    bool cancel;
    bool operator==(const Shown &) const = default;
};

// Qt Test finds this overload through the argument's type and frees the result with delete[],
// which is why the text is copied with qstrdup. Shown{true, false, true} prints as "pause/resume=1
// retry=0 cancel=1".
char *toString(const Shown &s)
{
    return qstrdup(QStringLiteral("pause/resume=%1 retry=%2 cancel=%3").arg(s.pauseResume).arg(s.retry).arg(s.cancel).toUtf8().constData());
}

Shown shownIn(const DownloadDialog &dialog)
{
    // isVisibleTo() asks whether a control would be seen if the dialog were, so the answer does
    // not depend on the dialog being on screen.
    return {dialog.pauseResumeButton()->isVisibleTo(&dialog), dialog.retryButton()->isVisibleTo(&dialog),
            dialog.cancelButton()->isVisibleTo(&dialog)};
}

} // namespace

class TestUpdateDialogs : public QObject {
    Q_OBJECT
    StandIn standIn;

private slots:
    // Runs once before the tests. The fonts must be registered before the first dialog asks for
    // them by family name.
    void initTestCase()
    {
        registerAppFonts();
        QVERIFY(standIn.isRunning());
    }

    // Runs before every test and every data row, so a fault set by one does not reach the next.
    void init() { standIn.reset(); }

    void offerHasCancelUnlessMandatory_data()
    {
        QTest::addColumn<QString>("manifestFault");
        QTest::addColumn<bool>("cancelShown");
        QTest::newRow("optional") << "" << true;
        QTest::newRow("mandatory") << "forced" << false;
    }

    void offerHasCancelUnlessMandatory()
    {
        QFETCH(QString, manifestFault);
        QFETCH(bool, cancelShown);
        // Must be in place before checkUpdate(), which fetches the manifest.
        standIn.setFault(QStringLiteral("/frontend/web/tolvik.xml"), manifestFault);
        UpdateTestScope env(settingsFor(standIn.baseUrl()));
        AutoUpdateCubit cubit(*env.scope);
        cubit.checkUpdate();
        // The answer comes over the network, so the state is polled; the dialog is built only once
        // there is an offer to show.
        QTRY_COMPARE_WITH_TIMEOUT(cubit.state().dialogType, DialogType::showUpdateDialog, flowTimeoutMs);

        UpdateDialog dialog(*env.scope, cubit);
        dialog.show();
        QVERIFY(dialog.isModal());
        QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("updateTitle"))->text(), QStringLiteral("Checking for Updates"));
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("updateTitle"))->font().pixelSize(), 18);
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("updateBody"))->text(), QStringLiteral("New update is available"));
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("updateBody"))->font().pixelSize(), 15);
        QCOMPARE(dialog.cancelButton()->isVisibleTo(&dialog), cancelShown);
        QCOMPARE(dialog.updateButton()->text(), QStringLiteral("Update"));
        QCOMPARE(dialog.updateButton()->size(), QSize(120, 35));
        QCOMPARE(dialog.accessibleName(), QStringLiteral("Checking for Updates"));
        saveScreenshot(dialog, manifestFault.isEmpty() ? QStringLiteral("update_offer_en") : QStringLiteral("update_offer_forced_en"));

        // Escape must not answer the offer, whether the update is optional or mandatory.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(dialog.isVisible());
        if (cancelShown) {
            QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
            QVERIFY(!dialog.isVisible());
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
            // Cancel only rejects the dialog; the cubit's state is left as it was.
            QCOMPARE(cubit.state().dialogType, DialogType::showUpdateDialog);
        }
    }

    void updateButtonStartsTheDownload()
    {
        // Set ahead of the check, so that it already applies when the click below starts the
        // download.
        standIn.setFault(QStringLiteral("/frontend/web/files/"), QStringLiteral("drip:50"));
        UpdateTestScope env(settingsFor(standIn.baseUrl()));
        AutoUpdateCubit cubit(*env.scope);
        cubit.checkUpdate();
        QTRY_COMPARE_WITH_TIMEOUT(cubit.state().dialogType, DialogType::showUpdateDialog, flowTimeoutMs);
        UpdateDialog dialog(*env.scope, cubit);
        dialog.show();
        QTest::mouseClick(dialog.updateButton(), Qt::LeftButton);
        // No polling here: the click itself switches the state before it returns.
        QCOMPARE(cubit.state().dialogType, DialogType::showDownloadDialog);
        // Blocks until the cancellation is complete, so that no download is still under way when
        // the cubit and the scope are destroyed.
        QCoro::waitFor(cubit.cancelUpdate());
    }

    void offerInArabicReadsRightToLeft()
    {
        // Texts and layout need no offer, so nothing is fetched and the dialog is built straight
        // on the initial state.
        UpdateTestScope env(settingsFor(QString()), QStringLiteral("ar"));
        AutoUpdateCubit cubit(*env.scope);
        UpdateDialog dialog(*env.scope, cubit);
        dialog.show();
        QCOMPARE(dialog.layoutDirection(), Qt::RightToLeft);
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("updateTitle"))->text(), QStringLiteral("تحديث جديد"));
        QCOMPARE(dialog.updateButton()->text(), QStringLiteral("تحديث"));
        QCOMPARE(dialog.cancelButton()->text(), QStringLiteral("إلغاء"));
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("updateBody"))->font().family(), QStringLiteral("Raleway"));
        // mapTo() gives both buttons coordinates in the dialog, so they can be compared even if
        // their direct parents differ. Read from the right, Cancel comes first.
        QVERIFY(dialog.cancelButton()->mapTo(&dialog, QPoint()).x() > dialog.updateButton()->mapTo(&dialog, QPoint()).x());
        saveScreenshot(dialog, QStringLiteral("update_offer_ar"));
    }

    void percentageWithTwoDecimals_data()
    {
        QTest::addColumn<double>("percent");
        QTest::addColumn<QString>("shown");
        QTest::newRow("none") << 0.0 << "0.00%";
        QTest::newRow("part") << 37.5 << "37.50%";
        QTest::newRow("rounded") << 66.666 << "66.67%";
        QTest::newRow("all") << 100.0 << "100.00%";
    }

    void percentageWithTwoDecimals()
    {
        QFETCH(double, percent);
        UpdateTestScope env(settingsFor(QString()));
        AutoUpdateCubit cubit(*env.scope);
        // Moves the value away from zero first, so that the row "none" is also a real change, from
        // 12 to 0.
        cubit.state().progressDownload->setValue(12.0);
        DownloadDialog dialog(*env.scope, cubit);
        dialog.show();
        cubit.state().progressDownload->setValue(percent);
        QTEST(dialog.progressRing()->percentText(), "shown");
        // The window's icon gets the fraction, not the rounded text: 66.666 reads "66.67%" in the
        // ring but is reported as 0.66666. Only the last report counts, as others may precede it.
        QCOMPARE(env.fakes.windowManager->progress.last(), percent / 100.0);
    }

    // The controls each combination of the updater's flags leaves, and what pressing them does.
    void controlsFollowTheFlags()
    {
        UpdateTestScope env(settingsFor(QString()));
        AutoUpdateCubit cubit(*env.scope);
        DownloadDialog dialog(*env.scope, cubit);
        dialog.show();
        cubit.state().progressDownload->setValue(37.5);
        // While the download runs, it can be paused or cancelled; there is nothing to retry.
        QCOMPARE(shownIn(dialog), (Shown{true, false, true}));
        QCOMPARE(dialog.pauseResumeButton()->glyph(), UpdateIconButton::Glyph::pause);
        saveScreenshot(dialog, QStringLiteral("download_running_en"));

        QTest::mouseClick(dialog.pauseResumeButton(), Qt::LeftButton);
        // Pausing finishes later than the click, so the flag is polled before the controls are
        // compared.
        QTRY_VERIFY(cubit.state().isPauseDownload);
        QCOMPARE(shownIn(dialog), (Shown{true, false, true}));
        // A paused download shows the same buttons as a running one; only the glyph tells them
        // apart.
        QCOMPARE(dialog.pauseResumeButton()->glyph(), UpdateIconButton::Glyph::play);
        QCOMPARE(dialog.statusLine()->text(), QStringLiteral("Pause"));

        // The connection is lost, a check is made without it, and then it returns and drops again.
        // After all this the dialog must offer retry in place of pause and resume.
        env.fakes.connectivity->setOnline(false);
        cubit.checkUpdate();
        env.fakes.connectivity->setOnline(true);
        env.fakes.connectivity->setOnline(false);
        QCOMPARE(shownIn(dialog), (Shown{false, true, true}));
        QCOMPARE(dialog.statusLine()->text(), env.scope->langKey().noInternetConnectionTryAgain());
        saveScreenshot(dialog, QStringLiteral("download_no_connection_en"));

        QTest::mouseClick(dialog.retryButton(), Qt::LeftButton);
        // Retry clears the error but does not resume by itself: the glyph is still play, and the
        // progress has gone from 37.5 back to zero.
        QCOMPARE(shownIn(dialog), (Shown{true, false, true}));
        QCOMPARE(dialog.pauseResumeButton()->glyph(), UpdateIconButton::Glyph::play);
        QCOMPARE(dialog.progressRing()->percentText(), QStringLiteral("0.00%"));

        QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
        // The cancellation is asynchronous, so the state is polled.
        QTRY_COMPARE(cubit.state().dialogType, DialogType::loaded);

        QTest::keyClick(&dialog, Qt::Key_Escape);
        // Cancelling moved the cubit on but did not close the dialog, and with no failure to
        // leave, Escape does not close it either.
        QVERIFY(dialog.isVisible());
    }

    // A failure that retrying cannot mend offers only Close; Escape leaves any failure, and nothing else.
    void failuresLeaveAWayOut()
    {
        UpdateTestScope env(settingsFor(QString()));
        AutoUpdateCubit cubit(*env.scope);
        DownloadDialog dialog(*env.scope, cubit);
        dialog.show();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        // Without a failure Escape is ignored, so the state is still the initial one.
        QCOMPARE(cubit.state().dialogType, DialogType::init);

        // An ordinary error may pass, so retry is offered and the other button keeps the name
        // Cancel.
        cubit.pauseDownloadWithError(env.scope->langKey().errorOccurred());
        QCOMPARE(shownIn(dialog), (Shown{false, true, true}));
        QCOMPARE(dialog.cancelButton()->accessibleName(), QStringLiteral("Cancel"));

        // No address to download: nothing a retry could change.
        cubit.startDownloadFile();
        // The failure is set before startDownloadFile() returns, so no waiting is needed.
        QVERIFY(cubit.state().isFinalFailure);
        QCOMPARE(shownIn(dialog), (Shown{false, false, true}));
        QCOMPARE(dialog.cancelButton()->accessibleName(), QStringLiteral("Close"));
        saveScreenshot(dialog, QStringLiteral("download_failed_final_en"));

        QTest::keyClick(&dialog, Qt::Key_Escape);
        // On a failure Escape has the effect of the Close button and moves the cubit on to loaded.
        QCOMPARE(cubit.state().dialogType, DialogType::loaded);
    }

    // The controls and the progress as a screen reader gets them, in each language and after a change.
    void controlsAndProgressAreNamed_data()
    {
        QTest::addColumn<QString>("lang");
        // Order of the names, used by index in the test: pause, resume, retry, cancel, close,
        // progress ring, dialog.
        QTest::addColumn<QStringList>("names");
        QTest::newRow("ar") << "ar" << QStringList{"إيقاف التنزيل مؤقتًا", "استئناف التنزيل", "إعادة محاولة التنزيل", "إلغاء", "إغلاق", "تقدم التنزيل", "تحديث"};
        QTest::newRow("en") << "en" << QStringList{"Pause the download", "Resume the download", "Retry the download", "Cancel", "Close", "Download progress", "Update"};
        QTest::newRow("tr") << "tr" << QStringList{"İndirmeyi duraklat", "İndirmeye devam et", "İndirmeyi yeniden dene", "İptal", "Kapat", "İndirme ilerlemesi", "Güncelleme"};
        QTest::newRow("tw") << "tw" << QStringList{"Gyina twe no kakra", "Toa twe no so", "San sɔ twe no hwɛ", "Pare", "To mu", "Twe no nkɔanim", "Ntete"};
    }

    void controlsAndProgressAreNamed()
    {
        QFETCH(QString, lang);
        QFETCH(QStringList, names);
        // Starts in another language than the row's, Turkish for the English row and English for
        // the others, so names fixed at construction would fail.
        UpdateTestScope env(settingsFor(QString()), lang == QLatin1String("en") ? QStringLiteral("tr") : QStringLiteral("en"));
        AutoUpdateCubit cubit(*env.scope);
        DownloadDialog dialog(*env.scope, cubit);
        dialog.show();
        env.scope->appController().changeLang(lang);
        QEvent change(QEvent::LanguageChange);
        // sendEvent() delivers at once, so the names can be compared on the next lines without
        // polling.
        QApplication::sendEvent(&dialog, &change);

        // A widget without an accessible interface gives an empty name, which fails the comparison
        // instead of crashing on a null pointer.
        auto nameOf = [](QWidget *widget) {
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
            return accessible ? accessible->text(QAccessible::Name) : QString();
        };
        QCOMPARE(nameOf(dialog.pauseResumeButton()), names[0]);
        QCOMPARE(QAccessible::queryAccessibleInterface(dialog.pauseResumeButton())->role(), QAccessible::Button);
        QTest::mouseClick(dialog.pauseResumeButton(), Qt::LeftButton);
        QTRY_COMPARE(nameOf(dialog.pauseResumeButton()), names[1]);
        // Retry is hidden at this point but must carry its name already, ready for when it
        // appears.
        QCOMPARE(nameOf(dialog.retryButton()), names[2]);
        QCOMPARE(nameOf(dialog.cancelButton()), names[3]);
        // There is no address to download from, so this ends in a final failure and turns Cancel
        // into Close.
        cubit.startDownloadFile();
        QCOMPARE(nameOf(dialog.cancelButton()), names[4]);

        QCOMPARE(nameOf(&dialog), names[6]);
        QAccessibleInterface *ring = QAccessible::queryAccessibleInterface(dialog.progressRing());
        QVERIFY(ring);
        QCOMPARE(ring->role(), QAccessible::ProgressBar);
        QCOMPARE(ring->text(QAccessible::Name), names[5]);
        QAccessibleValueInterface *value = ring->valueInterface();
        QVERIFY(value);
        cubit.state().progressDownload->setValue(37.5);
        // Divides by the maximum, so the check holds for any scale: 37.5 of 100 and 375 of 1000
        // both give 0.375.
        QCOMPARE(value->currentValue().toDouble() / value->maximumValue().toDouble(), 0.375);
        QCOMPARE(value->minimumValue().toDouble(), 0.0);
    }

    void mandatoryDownloadNeverOffersCancel()
    {
        // Both faults are set before the check: one makes the update mandatory, the other applies
        // to the file it points to.
        standIn.setFault(QStringLiteral("/frontend/web/tolvik.xml"), QStringLiteral("forced"));
        standIn.setFault(QStringLiteral("/frontend/web/files/"), QStringLiteral("drip:50"));
        UpdateTestScope env(settingsFor(standIn.baseUrl()), QStringLiteral("tw"));
        AutoUpdateCubit cubit(*env.scope);
        cubit.checkUpdate();
        QTRY_VERIFY_WITH_TIMEOUT(cubit.state().isForce, flowTimeoutMs);
        DownloadDialog dialog(*env.scope, cubit);
        dialog.show();
        cubit.startDownloadFile();
        // Progress above zero shows that data is arriving, so the controls are compared during a
        // running download.
        QTRY_VERIFY_WITH_TIMEOUT(cubit.state().progressDownload->value() > 0, flowTimeoutMs);
        QCOMPARE(shownIn(dialog), (Shown{true, false, false}));
        // Waits for the pause to complete; a paused mandatory update must still not offer Cancel.
        QCoro::waitFor(cubit.pauseDownload());
        QCOMPARE(shownIn(dialog), (Shown{true, false, false}));
        saveScreenshot(dialog, QStringLiteral("download_paused_forced_tw"));
        // A failure leaves a way out even from a mandatory update.
        cubit.pauseDownloadWithError(env.scope->langKey().noInternetConnectionTryAgain());
        QCOMPARE(shownIn(dialog), (Shown{false, true, true}));
        // Ends the download before the objects it works with are destroyed.
        QCoro::waitFor(cubit.cancelUpdate());
    }

    void noControlsOnceDownloaded()
    {
        UpdateTestScope env(settingsFor(standIn.baseUrl()), QStringLiteral("ar"));
        AutoUpdateCubit cubit(*env.scope);
        cubit.checkUpdate();
        QTRY_COMPARE_WITH_TIMEOUT(cubit.state().dialogType, DialogType::showUpdateDialog, flowTimeoutMs);
        DownloadDialog dialog(*env.scope, cubit);
        dialog.show();
        cubit.startDownloadFile();
        // Handing the unpacked update to the launcher is the end of the flow, so one recorded
        // launch means that everything before it has happened.
        QTRY_COMPARE_WITH_TIMEOUT(env.fakes.urlLauncher->launched.size(), 1, flowTimeoutMs);
        QCOMPARE(shownIn(dialog), (Shown{false, false, false}));
        QCOMPARE(dialog.progressRing()->percentText(), QStringLiteral("100.00%"));
        QCOMPARE(dialog.statusLine()->text(), env.scope->langKey().fileExtracted(QStringLiteral("payload")));
        QCOMPARE(dialog.layoutDirection(), Qt::RightToLeft);
        saveScreenshot(dialog, QStringLiteral("download_done_ar"));
    }

    // Nothing on this system opens the new version: the dialog says where it is and offers Close.
    void unopenedUpdateSaysWhereItIs()
    {
        UpdateTestScope env(settingsFor(standIn.baseUrl()), QStringLiteral("ar"));
        // Makes the fake launcher refuse. It still records each attempt, and the wait below
        // expects two of them.
        env.fakes.urlLauncher->opens = false;
        AutoUpdateCubit cubit(*env.scope);
        cubit.checkUpdate();
        QTRY_COMPARE_WITH_TIMEOUT(cubit.state().dialogType, DialogType::showUpdateDialog, flowTimeoutMs);
        DownloadDialog dialog(*env.scope, cubit);
        dialog.show();
        cubit.startDownloadFile();
        QTRY_COMPARE_WITH_TIMEOUT(env.fakes.urlLauncher->launched.size(), 2, flowTimeoutMs);
        const QString notes = QDir(env.fakes.directories->downloads()).filePath(QStringLiteral("updateFile/Tolvik-1.1/release-notes.txt"));
        // U+2066 and U+2069 isolate the path as left-to-right text; without them its separators
        // and digits could be reordered inside the Arabic sentence.
        QCOMPARE(dialog.statusLine()->text(), env.scope->langKey().updateSavedAt(QChar(0x2066) + notes + QChar(0x2069)));
        QCOMPARE(shownIn(dialog), (Shown{false, false, true}));
        QCOMPARE(dialog.cancelButton()->accessibleName(), QStringLiteral("إغلاق"));
        saveScreenshot(dialog, QStringLiteral("download_unopened_ar"));
        QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
        QTRY_COMPARE(cubit.state().dialogType, DialogType::loaded);
        // Closing gives up on opening the update but must leave the unpacked files where the
        // message said they are.
        QVERIFY(QFile::exists(notes));
    }

    void closingClearsTheIconProgress()
    {
        UpdateTestScope env(settingsFor(QString()));
        AutoUpdateCubit cubit(*env.scope);
        {
            // The inner block destroys the dialog while the cubit and the fakes live on, so the
            // effect of its destruction can be checked.
            DownloadDialog dialog(*env.scope, cubit);
            cubit.state().progressDownload->setValue(50);
        }
        // The whole list is compared: 50 percent arrives as 0.5, destruction sends -1, and
        // building the dialog reports nothing.
        QCOMPARE(env.fakes.windowManager->progress, (QList<double>{0.5, -1}));
    }
};

QTEST_MAIN(TestUpdateDialogs)
#include "tst_update_dialogs.moc"
