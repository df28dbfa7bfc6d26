/*
 * Builds the app's object tree in dependency order: storage first, then configuration, scope and
 * root, and last the window. It is a coroutine, so the plugin registry passed by reference must
 * outlive it, while the options are copied into its frame.
 */
#include "main_common.h"

#include "app_scope.h"
#include "components/background_image.h"
#include "config/app/app_config.h"
#include "config/app/main_windows.h"
#include "config/assets/app_fonts.h"
#include "config/assets/images.h"
#include "config/app_controller/storg/app_storg.h"
#include "config/routes/generate_routes.h"
#include "platform/plugin_registry.h"
#include "platform/standard_directories.h"
#include "platform/window_manager.h"

#include <QStandardPaths>

QCoro::Task<MyApp *> mainCommon(PluginRegistry &plugins, AppEntryOptions options)
{
    // The splash paints this picture first thing: decoding it on another core overlaps the rest of start-up.
    preloadBackgroundImage(AppImage{}.backgroundImage);
    registerAppFonts();
    auto *directories = plugins.find<StandardDirectories>();
    // Without a registered directories plug-in, Qt's own application data path is used.
    const QString supportDir = directories
        ? directories->applicationSupport()
        : QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    KeyValueBox box = KeyValueBox::open(supportDir, QStringLiteral("appConfig"));
    std::unique_ptr<AppStorg> storg = AppStorg::openWithoutKey(std::move(box), CredentialStore(options.credentialService));
    if (options.apiKeyBeforeWindow)
        co_await storg->loadApiKey();

    auto *appConfig = new AppConfig(plugins.find<WindowManager>());
    auto *scope = new AppScope(plugins, AppSettings::load(), *appConfig, std::move(storg));
    // Ownership runs from app to scope to configuration. QObject children are deleted after their
    // parent's own destructor body, so the configuration outlives the scope that refers to it.
    appConfig->setParent(scope);

    MyApp::PageFactory routes = options.routes ? options.routes : &GenerateAppRouts::onGenerateRoute;
    auto *app = new MyApp(*scope, std::move(routes));
    scope->setParent(app);
    co_await mainWindows(*appConfig);
    co_return app;
}
