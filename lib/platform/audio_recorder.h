#pragma once
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

struct InputDevice {
    QString id;
    QString label;

    bool operator==(const InputDevice &) const = default;
};

enum class AudioEncoder { aacLc };

struct RecordConfig {
    AudioEncoder encoder = AudioEncoder::aacLc;
    int bitRate = 128000;
    int sampleRate = 44100;
    int numChannels = 2;
    // None: the system's default input.
    std::optional<InputDevice> device;
};

// Records sound from an input device into a file. The multimedia objects are created by `start` and
// freed by `release`, so merely registering the recorder touches no sound device.
class AudioRecorder : public QObject {
    Q_OBJECT
public:
    enum class State { Stopped, Recording, Paused };
    Q_ENUM(State)
    using QObject::QObject;

    // Whether the program may record at all (some input exists).
    virtual bool hasPermission() = 0;
    virtual QList<InputDevice> listInputDevices() = 0;
    // Records into exactly `path`; completes once recording runs, throws TextError with the reason when it cannot.
    virtual QCoro::Task<> start(RecordConfig config, QString path) = 0;
    // Completes once the file is whole at its path; gives that path, or "" when nothing was recorded.
    virtual QCoro::Task<QString> stop() = 0;
    // Ends any recording and frees the recording objects.
    virtual void release() = 0;
    virtual State state() const = 0;

signals:
    // Also reports a recording that stopped by itself (device gone, failure).
    void stateChanged(AudioRecorder::State state);
};
