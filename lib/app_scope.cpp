/*
 * Builds and owns the services the screens share. The network manager, storage and library helper
 * exist from construction, while assets, preferences and history are made on first request and
 * then kept. Construction also creates the controller, whose locale picks the first message set.
 * Later state changes go through applyLocale, which swaps the set before it emits localeChanged.
 */
#include "app_scope.h"

#include "config/app_controller/add_controller_cubit.h"
#include "config/app_controller/storg/app_storg.h"
#include "data/helper/libraries.h"
#include "data/history/history_store.h"
#include "data/local_storg/share_preferences.h"
#include "platform/plugin_registry.h"
#include "platform/preferences_store.h"
#include "platform/standard_directories.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QStandardPaths>

// Members initialise in header order, so m_settings is already filled when the library helper
// reads its key and IV from it.
AppScope::AppScope(PluginRegistry &plugins, AppSettings settings, AppConfig &appConfig, std::unique_ptr<AppStorg> storg,
                   QObject *parent)
    : QObject(parent), m_plugins(plugins), m_settings(std::move(settings)), m_appConfig(appConfig),
      m_network(new QNetworkAccessManager(this)), m_storg(storg.release()),
      m_libraryRensko(new LibraryRensko(m_settings.libraryCipherKey, m_settings.libraryCipherIv, this))
{
    // The unique_ptr has released the storage, so from here the QObject parent deletes it.
    m_storg->setParent(this);
    m_libraryRensko->setHeaderKeyless(m_settings.fileMissing && m_settings.libraryCipherKey.isEmpty()
                                      && m_settings.libraryCipherIv.isEmpty());
    // This call creates the controller, which needs m_storg in place. A locale without a message
    // set falls back to Arabic.
    m_localizations = lookupAppLocalizations(appController().state().locale);
    if (!m_localizations)
        m_localizations = lookupAppLocalizations(QStringLiteral("ar"));
    connect(&appController(), &AppControllerCubit::stateChanged, this,
            [this](const AppControllerState &state) { applyLocale(state.locale); });
}

AppAssets &AppScope::appAssets()
{
    if (!m_appAssets)
        m_appAssets = std::make_unique<AppAssets>();
    return *m_appAssets;
}

SharePreferencesClass &AppScope::sharePreferences()
{
    if (!m_sharePreferences) {
        m_sharePreferences = new SharePreferencesClass(m_plugins.find<PreferencesStore>(),
                                                       &QDateTime::currentDateTime, this);
        m_sharePreferences->init();
    }
    return *m_sharePreferences;
}

HistoryStore &AppScope::historyStore()
{
    // The pointer is stored before open() runs, so later calls return this same store.
    if (!m_historyStore) {
        auto *directories = m_plugins.find<StandardDirectories>();
        const QString folder = directories ? directories->applicationSupport()
                                           : QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        m_historyStore = new HistoryStore(QDir(folder).filePath(QStringLiteral("conversations.sqlite")), this);
        m_historyStore->open();
    }
    return *m_historyStore;
}

AppControllerCubit &AppScope::appController()
{
    if (!m_appController)
        m_appController = new AppControllerCubit(*m_storg, m_storg->getLang(), this);
    return *m_appController;
}

void AppScope::applyLocale(const QString &code)
{
    auto next = lookupAppLocalizations(code);
    if (!next)
        next = lookupAppLocalizations(QStringLiteral("ar"));
    // This destroys the old set, so references obtained from langKey() must be fetched again on
    // localeChanged.
    m_localizations = std::move(next);
    emit localeChanged();
}
