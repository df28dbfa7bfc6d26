/*
 * Creates the platform plug-ins one after another and publishes each through its own registrar.
 * Each goes through registerOne, which turns a std::exception into a debug line, so one failed
 * plug-in does not keep the later ones from registering. Order matters between XdgDirectories and
 * IniPreferencesStore, because the second takes its folder from the first.
 */
#include "register_plugins.h"

#include "audio_player/qt_audio_player.h"
#include "audio_recorder/qt_audio_recorder.h"
#include "connectivity/network_connectivity.h"
#include "device_info/system_device_info.h"
#include "inline_web_view/no_inline_web_view.h"
#include "platform/plugin_registry.h"
#include "preferences/ini_preferences_store.h"
#include "screen_info/qt_screen_info.h"
#include "standard_directories/xdg_directories.h"
#include "url_launcher/desktop_url_launcher.h"
#include "window_manager/widget_window_manager.h"

#include <QDebug>

namespace {

template <typename Make> void registerOne(PluginRegistry &registry, const char *name, Make make)
{
    try {
        // The registrar is obtained before make runs, so when registrarFor throws, no plug-in
        // object is created.
        PluginRegistrar registrar = registry.registrarFor(QLatin1String(name));
        registrar.publish(make());
    } catch (const std::exception &error) {
        qDebug().noquote() << "plug-in" << name << "failed to register:" << error.what();
    }
}

} // namespace

void registerPlugins(PluginRegistry &registry, QWidget *window)
{
    registerOne(registry, "QtAudioPlayer", [] { return new QtAudioPlayer; });
    registerOne(registry, "NetworkConnectivity", [] { return new NetworkConnectivity; });
    registerOne(registry, "SystemDeviceInfo", [] { return new SystemDeviceInfo; });
    registerOne(registry, "NoInlineWebView", [] { return new NoInlineWebView; });
    XdgDirectories *directories = nullptr;
    // The pointer is assigned inside the factory, so it stays null when construction throws.
    // Capturing by reference works because registerOne calls the factory before it returns.
    registerOne(registry, "XdgDirectories", [&] { return directories = new XdgDirectories; });
    registerOne(registry, "QtAudioRecorder", [] { return new QtAudioRecorder; });
    registerOne(registry, "QtScreenInfo", [] { return new QtScreenInfo; });
    registerOne(registry, "IniPreferencesStore", [&] {
        const QString folder = directories ? directories->applicationSupport() : QString();
        return new IniPreferencesStore(folder + QStringLiteral("/preferences.ini"));
    });
    registerOne(registry, "DesktopUrlLauncher", [] { return new DesktopUrlLauncher; });
    registerOne(registry, "WidgetWindowManager", [window] { return new WidgetWindowManager(window); });
}
