/*
 * Replaces the platform interfaces with objects that need no window system, network, sound device
 * or browser. A test sets public fields to choose the answers, the app calls the overrides, and
 * the test then reads what was recorded. The audio player and recorder report failures by throwing
 * TextError from their coroutines, and they signal a state only when it changes. Of all the fakes,
 * only the directories and the recorder touch the disk.
 */
#pragma once
#include "core/text_error.h"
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
#include <QFile>
#include <QList>
#include <QMap>
#include <QStringList>

// Stand-ins for the platform plug-ins; each records what the app asked of it.
class FakeWindowManager : public WindowManager {
    Q_OBJECT
public:
    // The calls in order, with arguments where they matter. Minimum size and progress values are
    // kept in their own fields instead, and queries leave no trace.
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
        // Runs at once, inside the call. The options, size and log entry are already in place, so
        // anything the callback does is logged after "waitUntilReadyToShow".
        onReady();
    }
    void show() override { calls << QStringLiteral("show"); }
    void focus() override { calls << QStringLiteral("focus"); }
    void maximize(bool vertically) override
    {
        calls << (vertically ? QStringLiteral("maximize(vertical)") : QStringLiteral("maximize"));
        // The size of FakeScreenInfo's visible area, used for both kinds of maximizing.
        currentSize = QSize(1920, 1040);
    }
    void restore() override { calls << QStringLiteral("restore"); }
    void minimize() override { calls << QStringLiteral("minimize"); }
    void close() override { calls << QStringLiteral("close"); }
    QSize size() const override { return currentSize; }
    void setSize(QSize s) override
    {
        // A call with 800 by 600 is logged as "setSize(800x600)". The size is taken as given and
        // not held to `minimum`.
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
    // Holds each value passed in, repeats included, so a test can check the whole course of a
    // progress bar.
    QList<double> progress;
    void setProgressBar(double value) override { progress << value; }
};

class FakeConnectivity : public Connectivity {
    Q_OBJECT
public:
    bool online = true;
    bool isOnline() const override { return online; }
    // Signals even when the value is the same as before. The field is set first, so a slot that
    // asks isOnline() gets the new answer.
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
        // A missing key gives no value, which the caller can tell from a stored 0.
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
    // The folder is created on each request, so a caller can write to the returned path straight
    // away; mkpath also succeeds when the folder is already there. With root "/tmp/t" and name
    // "support" the result is "/tmp/t/support".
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
        // Recorded before the answer, so an address that fails to open is in the list too.
        launched << url;
        return opens;
    }
};

class FakeScreenInfo : public ScreenInfo {
    Q_OBJECT
public:
    // 40 pixels lower than primarySize(), so code that takes one for the other gives a different
    // result in a test.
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
    // Tells the app that no inline web view can be used.
    bool isAvailable() const override { return false; }
};

class FakeAudioPlayer : public AudioPlayer {
    Q_OBJECT
public:
    QList<QUrl> played;
    int stops = 0;
    int releases = 0;
    // When set, every play fails with this text, as a player does with an unplayable address.
    QString failure;
    State current = State::Stopped;
    QCoro::Task<> play(QUrl source) override
    {
        // Recorded before the failure check, so failed attempts are listed as well.
        played << source;
        if (!failure.isEmpty()) {
            emit failed(failure);
            // Listeners get the signal first, then whoever awaits the task gets the exception. The
            // state is left as it was, so a failed play does not count as Playing.
            throw TextError(failure);
        }
        setState(State::Playing);
        co_return;
    }
    QCoro::Task<> stop() override
    {
        ++stops;
        setState(State::Stopped);
        co_return;
    }
    // Counted apart from stop(), though it leads to the same state.
    void release() override
    {
        ++releases;
        setState(State::Stopped);
    }
    State state() const override { return current; }
    // Setting the current state again is silent: a stop() while already stopped raises `stops` but
    // sends no signal. `current` changes before the signal, so a slot that reads state() sees the
    // new one.
    void setState(State s)
    {
        if (s == current)
            return;
        current = s;
        emit stateChanged(s);
    }
};

// Writes a small MPEG-4 header to the path on start, so an upload has a file to send.
class FakeAudioRecorder : public AudioRecorder {
    Q_OBJECT
public:
    // Only the answer of hasPermission(); start() does not look at it.
    bool permission = true;
    QList<InputDevice> devices{{QStringLiteral("builtin"), QStringLiteral("Built-in Microphone")}};
    // When set, start fails with this text.
    QString startFailure;
    QList<RecordConfig> configs;
    QString recordedPath;
    int starts = 0;
    int stops = 0;
    int releases = 0;
    State current = State::Stopped;
    bool hasPermission() override { return permission; }
    QList<InputDevice> listInputDevices() override { return devices; }
    QCoro::Task<> start(RecordConfig config, QString path) override
    {
        // Counts failed attempts too, while `configs` grows only after the failure check: one
        // failure and one success give starts = 2 and a single config.
        ++starts;
        if (!startFailure.isEmpty())
            throw TextError(startFailure);
        configs << config;
        recordedPath = path;
        QFile file(path);
        // If the path cannot be opened, recording still starts, and the absent file shows only in
        // the result of stop().
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray::fromHex("0000001c667479704d344120000000004d34412069736f6d6d703432"));
        setState(State::Recording);
        co_return;
    }
    QCoro::Task<QString> stop() override
    {
        ++stops;
        setState(State::Stopped);
        // The path is empty when there is no file, for instance when start() never ran. The check
        // comes after the signal, so a file removed by a slot counts as absent.
        co_return QFile::exists(recordedPath) ? recordedPath : QString();
    }
    // Only counted: unlike the player's release(), it leaves the state alone.
    void release() override { ++releases; }
    State state() const override { return current; }
    // The recorder ending by itself (device unplugged, failure).
    void stopBySelf() { setState(State::Stopped); }
    void setState(State s)
    {
        if (s == current)
            return;
        current = s;
        emit stateChanged(s);
    }
};

// Every fake registered in the host's order; the registry owns them.
struct FakePlugins {
    // These pointers are valid only as long as the registry that owns the objects.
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
