#include "qt_audio_recorder.h"

#include "core/text_error.h"

#include <QAudioDevice>
#include <QAudioInput>
#include <QDebug>
#include <QFile>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QUrl>
#include <QCoroSignal>
#include <chrono>

using namespace std::chrono_literals;

namespace {

QAudioDevice deviceFor(const std::optional<InputDevice> &wanted)
{
    if (wanted) {
        for (const QAudioDevice &device : QMediaDevices::audioInputs()) {
            if (QString::fromUtf8(device.id()) == wanted->id)
                return device;
        }
        qDebug().noquote() << "recorder: input" << wanted->label << "is gone, recording from the default input";
    }
    return QMediaDevices::defaultAudioInput();
}

} // namespace

QtAudioRecorder::QtAudioRecorder(QObject *parent) : AudioRecorder(parent) {}

QtAudioRecorder::~QtAudioRecorder()
{
    if (m_session)
        delete m_session->holder;
}

bool QtAudioRecorder::hasPermission()
{
    return !QMediaDevices::audioInputs().isEmpty();
}

QList<InputDevice> QtAudioRecorder::listInputDevices()
{
    QList<InputDevice> devices;
    for (const QAudioDevice &device : QMediaDevices::audioInputs())
        devices.append({QString::fromUtf8(device.id()), device.description()});
    return devices;
}

QtAudioRecorder::Session &QtAudioRecorder::session()
{
    if (!m_session) {
        auto *holder = new QObject(this);
        Session s{holder, new QMediaCaptureSession(holder), new QAudioInput(holder), new QMediaRecorder(holder)};
        s.capture->setAudioInput(s.input);
        s.capture->setRecorder(s.recorder);
        connect(s.recorder, &QMediaRecorder::recorderStateChanged, this, &QtAudioRecorder::onRecorderState);
        connect(s.recorder, &QMediaRecorder::errorOccurred, this, [](QMediaRecorder::Error, const QString &text) {
            qDebug().noquote() << "recorder:" << text;
        });
        m_session = s;
    }
    return *m_session;
}

QCoro::Task<> QtAudioRecorder::start(RecordConfig config, QString path)
{
    if (config.encoder != AudioEncoder::aacLc)
        throw TextError(QStringLiteral("unsupported encoder"));
    if (m_state != State::Stopped)
        throw TextError(QStringLiteral("a recording is already running"));
    Session &s = session();
    s.input->setDevice(deviceFor(config.device));
    QMediaFormat format(QMediaFormat::MPEG4);
    format.setAudioCodec(QMediaFormat::AudioCodec::AAC);
    s.recorder->setMediaFormat(format);
    s.recorder->setEncodingMode(QMediaRecorder::ConstantBitRateEncoding);
    s.recorder->setAudioBitRate(config.bitRate);
    s.recorder->setAudioSampleRate(config.sampleRate);
    s.recorder->setAudioChannelCount(config.numChannels);
    m_path = path;
    s.recorder->setOutputLocation(QUrl::fromLocalFile(path));

    QPointer<QMediaRecorder> recorder = s.recorder;
    recorder->record();
    if (recorder->recorderState() != QMediaRecorder::RecordingState && recorder->error() == QMediaRecorder::NoError)
        co_await qCoro(recorder.data(), &QMediaRecorder::recorderStateChanged, 3s);
    if (!recorder)
        throw TextError(QStringLiteral("the recorder was released while starting"));
    if (recorder->recorderState() != QMediaRecorder::RecordingState) {
        const QString reason = recorder->errorString();
        throw TextError(reason.isEmpty() ? QStringLiteral("recording did not start") : reason);
    }
}

QCoro::Task<QString> QtAudioRecorder::stop()
{
    if (m_session && m_session->recorder->recorderState() != QMediaRecorder::StoppedState) {
        QPointer<QMediaRecorder> recorder = m_session->recorder;
        recorder->stop();
        // The file is complete only once the backend has written its index and reported the stop.
        while (recorder && recorder->recorderState() != QMediaRecorder::StoppedState) {
            const auto changed = co_await qCoro(recorder.data(), &QMediaRecorder::recorderStateChanged, 5s);
            if (!changed) {
                qDebug().noquote() << "recorder: no stop reported in time";
                break;
            }
        }
    }
    co_return QFile::exists(m_path) ? m_path : QString();
}

void QtAudioRecorder::release()
{
    if (!m_session)
        return;
    QObject *holder = m_session->holder;
    QMediaRecorder *recorder = m_session->recorder;
    m_session.reset();
    if (recorder->recorderState() == QMediaRecorder::StoppedState) {
        holder->deleteLater();
        return;
    }
    // Let the backend finish the file before its objects go.
    connect(recorder, &QMediaRecorder::recorderStateChanged, holder, [holder](QMediaRecorder::RecorderState state) {
        if (state == QMediaRecorder::StoppedState)
            holder->deleteLater();
    });
    recorder->stop();
}

void QtAudioRecorder::onRecorderState(QMediaRecorder::RecorderState state)
{
    if (state == QMediaRecorder::StoppedState) {
        moveFileIntoPlace();
        setState(State::Stopped);
    } else {
        setState(state == QMediaRecorder::RecordingState ? State::Recording : State::Paused);
    }
}

// The backend adds the container's own extension to a name ending in ".m4a".
void QtAudioRecorder::moveFileIntoPlace()
{
    auto *recorder = qobject_cast<QMediaRecorder *>(sender());
    if (!recorder)
        return;
    const QString wanted = recorder->outputLocation().toLocalFile();
    const QString actual = recorder->actualLocation().toLocalFile();
    if (wanted.isEmpty() || actual.isEmpty() || actual == wanted || !QFile::exists(actual))
        return;
    QFile::remove(wanted);
    if (!QFile::rename(actual, wanted))
        qDebug().noquote() << "recorder: could not move the recording to" << wanted;
}

void QtAudioRecorder::setState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(state);
}
