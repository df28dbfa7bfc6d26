/*
 * Turns the states of two cubits into dialogs and chat routes. A loaded or skipped library closes
 * the top dialog and starts the update check, whose states then open the offer and the download.
 * Dialogs shown through showDialog() are kept in a list, and closeTopDialog() ends the newest
 * visible one. Opening a chat and changing the language are coroutines that check after each wait
 * whether the screen still exists.
 */
#include "home.h"

#include "app_scope.h"
#include "components/bottom_app_bar_home.h"
#include "components/cards_home.h"
#include "components/modal_dialog.h"
#include "components/radial_lang_menu.h"
#include "config/app/app_config.h"
#include "config/app/view/app_context.h"
#include "config/app_controller/add_controller_cubit.h"
#include "config/routes/navigator.h"
#include "core/precise_wait.h"
#include "core/update/auto_update_cubit.h"
#include "dialogs/about_app_dialog.h"
#include "dialogs/dialog_loading.h"
#include "dialogs/download_dialog.h"
#include "dialogs/error_dialog.h"
#include "dialogs/update_dialog.h"
#include "feature/home/bloc/home_cubit.h"
#include "feature/settings/view/settings_button.h"
#include "feature/settings/view/settings_dialog.h"
#include "home_windows.h"

HomeScreen::HomeScreen(AppContext &context, QWidget *parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("homeScreen"));
    AppScope &scope = context.scope;
    m_homeCubit = new HomeCubit(scope, this);
    m_autoUpdateCubit = new AutoUpdateCubit(scope, this);
    // The language menu does not exist yet at this point. The callback reads m_langMenu only when
    // it runs, so the menu must be set before the foot bar can be used.
    m_windows = new HomeWindows(
        scope, [this](const QVariantMap &arguments) { m_homeCubit->setDataSend(arguments); },
        [this] { m_langMenu->open(); }, [this] { m_homeCubit->showAboutDialog(); }, this);
    // Settings stays out of the dialogs the library and update states open and close.
    connect(m_windows->bottomBar()->settingsButton(), &QAbstractButton::clicked, this, [this] {
        // The guarded pointer blocks a second dialog while one exists and turns null by itself
        // when that one is deleted.
        if (m_settings)
            return;
        m_settings = new SettingsDialog(m_context.scope, false, this);
        m_settings->present();
    });
    // Made after the windows, and so stacked above them as the later sibling.
    m_langMenu = new RadialLangMenu(scope, [this](const QString &code) { changeLanguage(code); }, this);
    connect(m_homeCubit, &HomeCubit::stateChanged, this, &HomeScreen::onHomeState);
    connect(m_autoUpdateCubit, &AutoUpdateCubit::stateChanged, this, &HomeScreen::onUpdateState);
}

void HomeScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_windows->setGeometry(rect());
    m_langMenu->place();
}

QDialog *HomeScreen::topDialog() const
{
    // Runs from the newest entry back and passes over those already deleted or hidden.
    for (auto it = m_dialogs.crbegin(); it != m_dialogs.crend(); ++it) {
        if (*it && (*it)->isVisible())
            return *it;
    }
    return nullptr;
}

SettingsDialog *HomeScreen::settingsDialog() const
{
    return m_settings.data();
}

void HomeScreen::showDialog(QDialog *dialog, std::function<void()> onClosed)
{
    // Drops entries whose dialog was deleted without passing through the handler below.
    m_dialogs.removeAll(nullptr);
    m_dialogs << dialog;
    // The signal comes from inside the dialog's own done(), so the dialog leaves the list at once
    // but is deleted only later, when that call has returned.
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        m_dialogs.removeAll(dialog);
        dialog->deleteLater();
    });
    // Told after the dialog has gone, not from inside the call that closes it.
    if (onClosed)
        connect(dialog, &QDialog::finished, this, std::move(onClosed), Qt::QueuedConnection);
    ModalDialog::presentOver(dialog);
}

void HomeScreen::closeTopDialog()
{
    // done() emits finished, so closing from code takes the same path as a press of Cancel: the
    // entry is removed and the onClosed callback is queued.
    if (QDialog *top = topDialog())
        top->done(QDialog::Rejected);
}

void HomeScreen::onHomeState(const HomeState &state)
{
    AppScope &scope = m_context.scope;
    m_windows->cards()->setCategories(state.dataInPopupMenu);
    // Handled before anything else and without closing other dialogs, so About opens over whatever
    // is there.
    if (state.dialogType == DialogType::showAbout) {
        showDialog(new AboutAppDialog(scope, this), [cubit = QPointer<HomeCubit>(m_homeCubit)] {
            if (cubit)
                cubit->resetDialog();
        });
        return;
    }
    // A pending chat request outranks the dialog type: while dataSend is filled, no state gets to
    // the switch below. A map with the key "close" opens no chat but still stops here.
    if (!state.dataSend.isEmpty()) {
        if (!state.dataSend.contains(QStringLiteral("close")))
            openChat(state.dataSend);
        return;
    }
    switch (state.dialogType) {
    case DialogType::init:
        closeTopDialog();
        break;
    case DialogType::loading:
        // The previous dialog goes first, so a retry after an error replaces the error dialog and
        // does not pile up on it.
        closeTopDialog();
        showDialog(new DialogLoading(scope, this));
        break;
    case DialogType::error:
        closeTopDialog();
        showDialog(new ErrorDialog(scope, *m_homeCubit, this));
        break;
    case DialogType::loaded:
    case DialogType::skip:
        closeTopDialog();
        m_autoUpdateCubit->checkUpdate();
        break;
    default:
        break;
    }
}

void HomeScreen::onUpdateState(const AutoUpdateState &state)
{
    // A state can differ in other fields than the dialog type. Without this check, each such
    // change would open the same dialog again.
    if (state.dialogType == m_updateDialogType)
        return;
    m_updateDialogType = state.dialogType;
    AppScope &scope = m_context.scope;
    // Runs after the dialog has closed, whether the user or this screen closed it. The cubit may
    // be deleted before the queued call arrives, hence the guarded pointer.
    const auto restDialog = [cubit = QPointer<AutoUpdateCubit>(m_autoUpdateCubit)] {
        if (cubit)
            cubit->restDialog();
    };
    switch (state.dialogType) {
    case DialogType::loaded:
        closeTopDialog();
        break;
    case DialogType::showUpdateDialog:
        showDialog(new UpdateDialog(scope, *m_autoUpdateCubit, this), restDialog);
        break;
    case DialogType::showDownloadDialog:
        // Ends the offer before the download dialog takes its place; the offer's restDialog is
        // queued and does not run inside this call.
        closeTopDialog();
        showDialog(new DownloadDialog(scope, *m_autoUpdateCubit, this), restDialog);
        break;
    default:
        break;
    }
}

// The arguments are taken by value so that the coroutine keeps its own copy; the caller's state
// may be gone after the first wait.
QCoro::Task<> HomeScreen::openChat(QVariantMap arguments)
{
    QPointer<HomeScreen> self(this);
    co_await m_context.scope.appConfig().setMaximize();
    // The screen can be deleted while the coroutine is suspended, and members must not be touched
    // then.
    if (!self)
        co_return;
    m_context.navigator.pushNamed(QStringLiteral("/ChatGPT"), arguments);
    co_await waitAtLeast(std::chrono::milliseconds(openChatSettleMs));
    if (!self)
        co_return;
    m_homeCubit->reSetDataSend();
}

QCoro::Task<> HomeScreen::changeLanguage(QString code)
{
    QPointer<HomeScreen> self(this);
    m_context.scope.appController().changeLang(code);
    // The language is switched at once, and the library is fetched again only after this wait of
    // 200 milliseconds.
    co_await waitAtLeast(std::chrono::milliseconds(reloadAfterLangMs));
    if (!self)
        co_return;
    m_homeCubit->getDataFromApi();
}
