/*
 * Records an input device to an AAC file in an MPEG-4 container and hides failed starts from
 * listeners. start makes attempts in a loop: record sets up and starts the session, startSettled
 * ends the wait, and discardSession throws a failed attempt away. While m_starting is set,
 * recorder signals serve only the attempt; afterwards onRecorderState turns them into states and
 * puts the finished file in place. stop keeps the session for the next recording, whereas release
 * gives it up.
 */
#include "qt_audio_recorder.h"

#include "core/signal_wait.h"
#include "core/text_error.h"

#include <QAudioDevice>
#include <QAudioInput>
#include <QDebug>
#include <QFile>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QUrl>
#include <chrono>

using namespace std::chrono_literals;

namespace {

// Now and then the backend starts a recording into which no sound ever flows (its encoder is never
// linked); starting afresh cures it. A working input delivers its first sound well within the limit.
constexpr auto firstSoundLimit = 3s;
// Only silence is retried. Three full waits of three seconds make nine seconds, plus the time to
// discard each session, before start gives up.
constexpr int startAttempts = 3;

// Falls back to the default input when the wanted device is no longer listed. The id is decoded
// just as in listInputDevices, so the texts compare equal.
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
    // The holder is the parent of the capture session, input and recorder, so this deletes all of
    // them.
    if (m_session)
        delete m_session->holder;
}

// Asks for nothing: having at least one input listed counts as permission.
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
        // A growing duration is the proof that sound flows; the recording state alone can be
        // reported without it.
        connect(s.recorder, &QMediaRecorder::durationChanged, this, [this](qint64 duration) {
            if (m_starting && duration > 0)
                emit startSettled();
        });
        connect(s.recorder, &QMediaRecorder::errorOccurred, this, [this](QMediaRecorder::Error, const QString &text) {
            qDebug().noquote() << "recorder:" << text;
            if (m_starting) {
                if (m_startFailure.isEmpty())
                    m_startFailure = text;
                emit startSettled();
            }
        });
        m_session = s;
    }
    return *m_session;
}

QCoro::Task<> QtAudioRecorder::start(RecordConfig config, QString path)
{
    if (config.encoder != AudioEncoder::aacLc)
        throw TextError(QStringLiteral("unsupported encoder"));
    // m_state stays Stopped during the attempts, so m_starting is needed to refuse a second start.
    if (m_state != State::Stopped || m_starting)
        throw TextError(QStringLiteral("a recording is already running"));
    // No state is reported until sound flows, so listeners never hear of attempts that are thrown away.
    m_starting = true;
    for (int attempt = 1;; ++attempt) {
        m_startFailure.clear();
        QPointer<QMediaRecorder> recorder = record(config, path);
        // An error or sound that came during record has already sent its signal; waiting then
        // would sit out the limit for nothing.
        if (recorder->error() == QMediaRecorder::NoError && recorder->duration() == 0)
            co_await waitForSignal(this, &QtAudioRecorder::startSettled, firstSoundLimit);
        if (!recorder) {
            m_starting = false;
            throw TextError(QStringLiteral("the recorder was released while starting"));
        }
        // The first error signalled in this attempt is preferred; the recorder's own text is used
        // only when none was caught.
        QString failure = m_startFailure.isEmpty() && recorder->error() != QMediaRecorder::NoError ? recorder->errorString()
                                                                                               : m_startFailure;
        if (failure.isEmpty() && recorder->recorderState() == QMediaRecorder::RecordingState && recorder->duration() > 0) {
            m_starting = false;
            setState(State::Recording);
            co_return;
        }
        if (failure.isEmpty() && recorder->recorderState() != QMediaRecorder::RecordingState)
            failure = QStringLiteral("recording did not start");
        // With no failure text left, the recorder is still recording but its duration is zero: the
        // one case worth another try.
        const bool noSound = failure.isEmpty();
        if (noSound)
            qDebug().noquote() << "recorder: no sound arrives from the input";
        // m_starting stays set across this wait, so neither start nor release can interfere with
        // the clean-up.
        co_await discardSession();
        if (!noSound || attempt == startAttempts) {
            m_starting = false;
            throw TextError(noSound ? QStringLiteral("no sound arrives from the input") : failure);
        }
    }
}

// Applies the settings before recording starts. After a discarded attempt session() builds new
// objects, and the device is looked up again each time.
QMediaRecorder *QtAudioRecorder::record(const RecordConfig &config, const QString &path)
{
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
    s.recorder->record();
    return s.recorder;
}

// Ends a recording that failed to start and forgets it, file included.
QCoro::Task<> QtAudioRecorder::discardSession()
{
    if (!m_session)
        co_return;
    QPointer<QObject> holder = m_session->holder;
    QPointer<QMediaRecorder> recorder = m_session->recorder;
    // Forgotten before the wait, so the next session() call cannot return the dying one. The
    // disconnect keeps its stop from settling a later attempt.
    m_session.reset();
    recorder->disconnect(this);
    recorder->stop();
    if (recorder && recorder->recorderState() != QMediaRecorder::StoppedState)
        co_await waitForSignal(recorder.data(), &QMediaRecorder::recorderStateChanged, 3s);
    // The backend may have written under another name than the one asked for, so both places are
    // cleared.
    if (recorder)
        QFile::remove(recorder->actualLocation().toLocalFile());
    QFile::remove(m_path);
    // Deferred: this may run inside the recorder's own signal.
    if (holder)
        holder->deleteLater();
}

QCoro::Task<QString> QtAudioRecorder::stop()
{
    if (m_session && m_session->recorder->recorderState() != QMediaRecorder::StoppedState) {
        QPointer<QMediaRecorder> recorder = m_session->recorder;
        recorder->stop();
        // The file is whole only once the backend has written its index and reported the stop.
        while (recorder && recorder->recorderState() != QMediaRecorder::StoppedState) {
            if (!co_await waitForSignal(recorder.data(), &QMediaRecorder::recorderStateChanged, 5s)) {
                qDebug().noquote() << "recorder: no stop reported in time";
                break;
            }
        }
    }
    // Looks at the requested path, because onRecorderState moves the file there on the stop. An
    // empty result means no file exists there.
    co_return QFile::exists(m_path) ? m_path : QString();
}

void QtAudioRecorder::release()
{
    // During a start the session belongs to that coroutine, which discards it itself.
    if (!m_session || m_starting)
        return;
    QObject *holder = m_session->holder;
    QMediaRecorder *recorder = m_session->recorder;
    // Detached at once, so a later start builds its own session. The old recorder stays connected
    // to this object, so its file is still moved into place.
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
    // Called after the connect, or a stop reported immediately would be missed and the holder
    // would linger.
    recorder->stop();
}

void QtAudioRecorder::onRecorderState(QMediaRecorder::RecorderState state)
{
    // Taken from the signal and not from m_session, which release may already have reset.
    auto *recorder = qobject_cast<QMediaRecorder *>(sender());
    if (m_starting) {
        if (state == QMediaRecorder::StoppedState)
            emit startSettled();
        return;
    }
    if (state == QMediaRecorder::StoppedState) {
        // Moved before the state changes, so a listener told of Stopped finds the file under its
        // requested name.
        moveFileIntoPlace(recorder);
        setState(State::Stopped);
    } else {
        setState(state == QMediaRecorder::RecordingState ? State::Recording : State::Paused);
    }
}

// The backend adds the container's own extension to a name ending in ".m4a".
void QtAudioRecorder::moveFileIntoPlace(QMediaRecorder *recorder)
{
    if (!recorder)
        return;
    const QString wanted = recorder->outputLocation().toLocalFile();
    const QString actual = recorder->actualLocation().toLocalFile();
    // Checked before the removal below, so an existing file at the wanted path is not deleted when
    // there is nothing to replace it.
    if (wanted.isEmpty() || actual.isEmpty() || actual == wanted || !QFile::exists(actual))
        return;
    // QFile::rename does not overwrite, so the target has to go first.
    QFile::remove(wanted);
    if (!QFile::rename(actual, wanted))
        qDebug().noquote() << "recorder: could not move the recording to" << wanted;
}

void QtAudioRecorder::setState(State state)
{
    if (state == m_state)
        return;
    // Stored before the signal, so a listener that calls state() reads the new value.
    m_state = state;
    emit stateChanged(state);
}
