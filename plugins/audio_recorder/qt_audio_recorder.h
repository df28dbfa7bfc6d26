#pragma once
#include "platform/audio_recorder.h"

#include <QMediaRecorder>
#include <QPointer>

class QAudioInput;
class QMediaCaptureSession;

// Records AAC-LC in an MPEG-4 container to exactly the path asked for, over Qt Multimedia.
class QtAudioRecorder : public AudioRecorder {
    Q_OBJECT
public:
    explicit QtAudioRecorder(QObject *parent = nullptr);
    ~QtAudioRecorder() override;

    bool hasPermission() override;
    QList<InputDevice> listInputDevices() override;
    QCoro::Task<> start(RecordConfig config, QString path) override;
    QCoro::Task<QString> stop() override;
    void release() override;
    State state() const override { return m_state; }

signals:
    // While starting: the first sound arrived, or the recording failed or stopped.
    void startSettled();

private:
    // The multimedia objects of one recorder's life between start and release; children of one holder.
    struct Session {
        QObject *holder;
        QMediaCaptureSession *capture;
        QAudioInput *input;
        QMediaRecorder *recorder;
    };
    Session &session();
    QMediaRecorder *record(const RecordConfig &config, const QString &path);
    QCoro::Task<> discardSession();
    void onRecorderState(QMediaRecorder::RecorderState state);
    void moveFileIntoPlace(QMediaRecorder *recorder);
    void setState(State state);

    std::optional<Session> m_session;
    QString m_path;
    bool m_starting = false;
    QString m_startFailure;
    State m_state = State::Stopped;
};
