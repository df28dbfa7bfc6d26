#pragma once
#include "app_localizations_generated.h"
#include "config/assets/app_assets.h"
#include "config/app/screen_util.h"
#include "config/settings/app_settings.h"

#include <QObject>
#include <QPointer>
#include <memory>

class AppConfig;
class AppControllerCubit;
class AppStorg;
class HistoryStore;
class LibraryRensko;
class PluginRegistry;
class QNetworkAccessManager;
class SharePreferencesClass;

// What every screen and state holder reaches from above: the platform services, the configuration,
// the window configuration, the app-wide services and the current message set.
class AppScope : public QObject {
    Q_OBJECT
public:
    AppScope(PluginRegistry &plugins, AppSettings settings, AppConfig &appConfig, std::unique_ptr<AppStorg> storg,
             QObject *parent = nullptr);

    PluginRegistry &plugins() const { return m_plugins; }
    const AppSettings &settings() const { return m_settings; }
    AppConfig &appConfig() const { return m_appConfig; }
    QNetworkAccessManager &network() const { return *m_network; }

    AppAssets &appAssets();
    SharePreferencesClass &sharePreferences();
    AppStorg &appStorg() const { return *m_storg; }
    LibraryRensko &libraryRensko() const { return *m_libraryRensko; }
    AppControllerCubit &appController();
    ScreenUtil &screenUtil() { return m_screenUtil; }
    // The conversations file, opened on first use (never before the first frame).
    HistoryStore &historyStore();

    // The message set of the current interface language.
    const AppLocalizations &langKey() const { return *m_localizations; }

signals:
    // After the interface language changed; langKey() already answers in the new language.
    void localeChanged();

private:
    void applyLocale(const QString &code);

    PluginRegistry &m_plugins;
    AppSettings m_settings;
    AppConfig &m_appConfig;
    QNetworkAccessManager *m_network;
    AppStorg *m_storg;
    std::unique_ptr<AppAssets> m_appAssets;
    LibraryRensko *m_libraryRensko;
    SharePreferencesClass *m_sharePreferences = nullptr;
    AppControllerCubit *m_appController = nullptr;
    HistoryStore *m_historyStore = nullptr;
    std::unique_ptr<AppLocalizations> m_localizations;
    ScreenUtil m_screenUtil;
};
