/*
 * Creates the fakes, publishes each under its own name and returns the same pointers, so a test
 * steers the very objects the app uses.
 */
#include "fake_plugins.h"

namespace {
// Returns the concrete type, so a test reaches members that the platform interface does not have,
// such as `calls` or `failure`.
template <typename T> T *publish(PluginRegistry &registry, const char *name, T *plugin)
{
    registry.registrarFor(QLatin1String(name)).publish(plugin);
    return plugin;
}
} // namespace

FakePlugins registerFakePlugins(PluginRegistry &registry, const QString &folder)
{
    FakePlugins p{};
    p.audioPlayer = publish(registry, "FakeAudioPlayer", new FakeAudioPlayer);
    p.connectivity = publish(registry, "FakeConnectivity", new FakeConnectivity);
    p.deviceInfo = publish(registry, "FakeDeviceInfo", new FakeDeviceInfo);
    p.webView = publish(registry, "FakeInlineWebView", new FakeInlineWebView);
    // The folder becomes the root under which the app's support, documents and downloads folders
    // are made.
    p.directories = publish(registry, "TempDirectories", new TempDirectories(folder));
    p.audioRecorder = publish(registry, "FakeAudioRecorder", new FakeAudioRecorder);
    p.screenInfo = publish(registry, "FakeScreenInfo", new FakeScreenInfo);
    p.preferences = publish(registry, "MemoryPreferencesStore", new MemoryPreferencesStore);
    p.urlLauncher = publish(registry, "RecordingUrlLauncher", new RecordingUrlLauncher);
    p.windowManager = publish(registry, "FakeWindowManager", new FakeWindowManager);
    return p;
}
