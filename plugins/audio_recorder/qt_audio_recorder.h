#pragma once
#include "platform/audio_recorder.h"

#include <QAudioInput>
#include <QMediaCaptureSession>
#include <QMediaRecorder>

// Records AAC-LC in an MPEG-4 container to exactly the path asked for.
class QtAudioRecorder : public AudioRecorder {
    Q_OBJECT
public:
    explicit QtAudioRecorder(QObject *parent = nullptr);
    bool hasPermission() override;
    QStringList inputDevices() const override;
    bool start(const RecordConfig &config, const QString &path) override;
    QString stop() override;
    void release() override;
    State state() const override { return m_state; }

private:
    void setState(State state);
    QMediaCaptureSession m_session;
    QAudioInput m_input;
    QMediaRecorder m_recorder;
    QString m_path;
    State m_state = State::Stopped;
};
