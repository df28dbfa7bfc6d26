#pragma once
#include "platform/audio_player.h"
#include "platform/audio_recorder.h"
#include "platform/connectivity.h"
#include "platform/device_info.h"
#include "platform/inline_web_view.h"
#include "platform/plugin_registry.h"
#include "platform/preferences_store.h"
#include "platform/screen_info.h"
#include "platform/standard_directories.h"
#include "platform/url_launcher.h"
#include "platform/window_manager.h"

#include <QDir>
#include <QList>
#include <QMap>
#include <QStringList>

// Stand-ins for the platform plug-ins; each records what the app asked of it.
class FakeWindowManager : public WindowManager {
    Q_OBJECT
public:
    QStringList calls;
    QSize currentSize{1280, 800};
    QSize minimum;
    bool resizable = true;
    WindowOptions options;

    void ensureInitialized() override { calls << QStringLiteral("ensureInitialized"); }
    void waitUntilReadyToShow(const WindowOptions &o, std::function<void()> onReady) override
    {
        options = o;
        currentSize = o.size;
        calls << QStringLiteral("waitUntilReadyToShow");
        onReady();
    }
    void show() override { calls << QStringLiteral("show"); }
    void focus() override { calls << QStringLiteral("focus"); }
    void maximize(bool vertically) override
    {
        calls << (vertically ? QStringLiteral("maximize(vertical)") : QStringLiteral("maximize"));
        currentSize = QSize(1920, 1040);
    }
    void restore() override { calls << QStringLiteral("restore"); }
    void minimize() override { calls << QStringLiteral("minimize"); }
    void close() override { calls << QStringLiteral("close"); }
    QSize size() const override { return currentSize; }
    void setSize(QSize s) override
    {
        calls << QStringLiteral("setSize(%1x%2)").arg(s.width()).arg(s.height());
        currentSize = s;
    }
    void setMinimumSize(QSize s) override { minimum = s; }
    bool isResizable() const override { return resizable; }
    void setResizable(bool r) override
    {
        calls << QStringLiteral("setResizable(%1)").arg(r ? QStringLiteral("true") : QStringLiteral("false"));
        resizable = r;
    }
    void center() override { calls << QStringLiteral("center"); }
    QList<double> progress;
    void setProgressBar(double value) override { progress << value; }
};

class FakeConnectivity : public Connectivity {
    Q_OBJECT
public:
    bool online = true;
    bool isOnline() const override { return online; }
    void setOnline(bool value)
    {
        online = value;
        emit onlineChanged(value);
    }
};

class MemoryPreferencesStore : public PreferencesStore {
    Q_OBJECT
public:
    QMap<QString, qint64> values;
    std::optional<qint64> getInt(const QString &key) const override
    {
        if (!values.contains(key))
            return std::nullopt;
        return values.value(key);
    }
    bool setInt(const QString &key, qint64 value) override
    {
        values.insert(key, value);
        return true;
    }
};

class TempDirectories : public StandardDirectories {
    Q_OBJECT
public:
    explicit TempDirectories(QString root) : m_root(std::move(root)) {}
    QString applicationSupport() const override { return make(QStringLiteral("support")); }
    QString documents() const override { return make(QStringLiteral("documents")); }
    QString downloads() const override { return make(QStringLiteral("downloads")); }

private:
    QString make(const QString &name) const
    {
        const QString path = m_root + QLatin1Char('/') + name;
        QDir().mkpath(path);
        return path;
    }
    QString m_root;
};

class RecordingUrlLauncher : public UrlLauncher {
    Q_OBJECT
public:
    QList<QUrl> launched;
    // What the system answers; false plays a file nothing can open.
    bool opens = true;
    bool launch(const QUrl &url) override
    {
        launched << url;
        return opens;
    }
};

class FakeScreenInfo : public ScreenInfo {
    Q_OBJECT
public:
    QRect primaryVisibleArea() const override { return {0, 0, 1920, 1040}; }
    QSize primarySize() const override { return {1920, 1080}; }
};

class FakeDeviceInfo : public DeviceInfo {
    Q_OBJECT
public:
    QString computerName() const override { return QStringLiteral("test-machine"); }
    QString osVersion() const override { return QStringLiteral("Debian GNU/Linux 12"); }
};

class FakeInlineWebView : public InlineWebView {
    Q_OBJECT
public:
    bool isAvailable() const override { return false; }
};

class FakeAudioPlayer : public AudioPlayer {
    Q_OBJECT
public:
    QList<QUrl> played;
    int stops = 0;
    State current = State::Stopped;
    void play(const QUrl &source) override
    {
        played << source;
        setState(State::Playing);
    }
    void stop() override
    {
        ++stops;
        setState(State::Stopped);
    }
    void release() override { setState(State::Stopped); }
    State state() const override { return current; }
    void setState(State s)
    {
        current = s;
        emit stateChanged(s);
    }
};

class FakeAudioRecorder : public AudioRecorder {
    Q_OBJECT
public:
    bool permission = true;
    QStringList devices{QStringLiteral("Built-in Microphone")};
    QString recordedPath;
    State current = State::Stopped;
    bool hasPermission() override { return permission; }
    QStringList inputDevices() const override { return devices; }
    bool start(const RecordConfig &, const QString &path) override
    {
        recordedPath = path;
        current = State::Recording;
        emit stateChanged(current);
        return true;
    }
    QString stop() override
    {
        current = State::Stopped;
        emit stateChanged(current);
        return recordedPath;
    }
    void release() override {}
    State state() const override { return current; }
};

// Every fake registered in the host's order; the registry owns them.
struct FakePlugins {
    FakeAudioPlayer *audioPlayer;
    FakeConnectivity *connectivity;
    FakeDeviceInfo *deviceInfo;
    FakeInlineWebView *webView;
    TempDirectories *directories;
    FakeAudioRecorder *audioRecorder;
    FakeScreenInfo *screenInfo;
    MemoryPreferencesStore *preferences;
    RecordingUrlLauncher *urlLauncher;
    FakeWindowManager *windowManager;
};

FakePlugins registerFakePlugins(PluginRegistry &registry, const QString &folder);
