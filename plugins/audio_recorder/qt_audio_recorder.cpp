#include "qt_audio_recorder.h"

#include <QAudioDevice>
#include <QDebug>
#include <QEventLoop>
#include <QFile>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QTimer>
#include <QUrl>

QtAudioRecorder::QtAudioRecorder(QObject *parent) : AudioRecorder(parent)
{
    m_session.setAudioInput(&m_input);
    m_session.setRecorder(&m_recorder);
    connect(&m_recorder, &QMediaRecorder::recorderStateChanged, this, [this](QMediaRecorder::RecorderState s) {
        setState(s == QMediaRecorder::RecordingState ? State::Recording
                 : s == QMediaRecorder::PausedState  ? State::Paused
                                                      : State::Stopped);
    });
    connect(&m_recorder, &QMediaRecorder::errorOccurred, this, [](QMediaRecorder::Error, const QString &text) {
        qDebug().noquote() << "recorder:" << text;
    });
}

bool QtAudioRecorder::hasPermission()
{
    return !QMediaDevices::audioInputs().isEmpty();
}

QStringList QtAudioRecorder::inputDevices() const
{
    QStringList labels;
    for (const auto &device : QMediaDevices::audioInputs())
        labels.append(device.description());
    return labels;
}

bool QtAudioRecorder::start(const RecordConfig &config, const QString &path)
{
    const auto inputs = QMediaDevices::audioInputs();
    if (inputs.isEmpty())
        return false;
    QAudioDevice device = QMediaDevices::defaultAudioInput();
    for (const auto &candidate : inputs) {
        if (candidate.description() == config.deviceLabel)
            device = candidate;
    }
    m_input.setDevice(device);
    QMediaFormat format(QMediaFormat::MPEG4);
    format.setAudioCodec(QMediaFormat::AudioCodec::AAC);
    m_recorder.setMediaFormat(format);
    m_recorder.setAudioBitRate(config.bitRate);
    m_recorder.setAudioSampleRate(config.sampleRate);
    m_recorder.setAudioChannelCount(config.numChannels);
    m_recorder.setEncodingMode(QMediaRecorder::ConstantBitRateEncoding);
    m_recorder.setQuality(QMediaRecorder::HighQuality);
    m_path = path;
    m_recorder.setOutputLocation(QUrl::fromLocalFile(path));
    m_recorder.record();
    return m_recorder.error() == QMediaRecorder::NoError;
}

QString QtAudioRecorder::stop()
{
    if (m_recorder.recorderState() == QMediaRecorder::StoppedState)
        return {};
    QEventLoop wait;
    connect(&m_recorder, &QMediaRecorder::recorderStateChanged, &wait, [&wait](QMediaRecorder::RecorderState s) {
        if (s == QMediaRecorder::StoppedState)
            wait.quit();
    });
    QTimer::singleShot(3000, &wait, &QEventLoop::quit);
    m_recorder.stop();
    if (m_recorder.recorderState() != QMediaRecorder::StoppedState)
        wait.exec();
    // The backend may add its own extension; the file must be where it was asked for.
    const QString actual = m_recorder.actualLocation().toLocalFile();
    if (!actual.isEmpty() && actual != m_path && QFile::exists(actual)) {
        QFile::remove(m_path);
        QFile::rename(actual, m_path);
    }
    return QFile::exists(m_path) ? m_path : QString();
}

void QtAudioRecorder::release()
{
    if (m_recorder.recorderState() != QMediaRecorder::StoppedState)
        stop();
}

void QtAudioRecorder::setState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(state);
}
