#pragma once
#include <QObject>
#include <QString>
#include <QStringList>

struct RecordConfig {
    QString encoder = QStringLiteral("aacLc");
    int bitRate = 128000;
    int sampleRate = 44100;
    int numChannels = 2;
    QString deviceLabel;
};

class AudioRecorder : public QObject {
    Q_OBJECT
public:
    enum class State { Stopped, Recording, Paused };
    Q_ENUM(State)
    using QObject::QObject;
    virtual bool hasPermission() = 0;
    virtual QStringList inputDevices() const = 0;
    // Records into exactly `path`.
    virtual bool start(const RecordConfig &config, const QString &path) = 0;
    // Ends the recording; returns the file's path, or an empty text when nothing was recorded.
    virtual QString stop() = 0;
    virtual void release() = 0;
    virtual State state() const = 0;
signals:
    void stateChanged(AudioRecorder::State state);
};
