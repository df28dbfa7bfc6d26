// Voice input: recording a spoken question, transcribing it and sending it by itself.
#include "chat_bloc.h"

#include "app_scope.h"
#include "config/app_controller/storg/app_storg.h"
#include "core/text_error.h"
#include "feature/settings/model/effective_service.h"
#include "feature/chat/model/voice_recording.h"
#include "platform/audio_recorder.h"
#include "platform/plugin_registry.h"
#include "platform/standard_directories.h"

#include <QDebug>
#include <QFile>

// Shared by m_recording and the coroutines working on the take. After a co_await they compare
// their own pointer with m_recording to learn whether this take is still the current one.
struct ChatBloc::Recording {
    QPointer<AudioRecorder> recorder;
    QString path;
    QPointer<QObject> ticker;
    QMetaObject::Connection stateListener;
    // The release or discard asked for. The state's stop and kill last for one publication only, and
    // another publication before the next tick must not lose them.
    bool stopAsked = false;
    bool killAsked = false;
    // Set before the take is wound up, so a tick that still arrives does not end it twice.
    bool ending = false;

    void stopTicking()
    {
        // Deferred: the ticker may be the one calling.
        if (ticker)
            ticker->deleteLater();
        ticker = nullptr;
    }

    // The last owner to let go ends the ticks and the state listener, which covers the early exits
    // that merely reset m_recording.
    ~Recording()
    {
        QObject::disconnect(stateListener);
        stopTicking();
    }
};

QCoro::Task<> ChatBloc::_onRecordAudio(RecordAudio event)
{
    if (event.focusInput && m_state.focusNode)
        m_state.focusNode->requestFocus();
    // m_recording is filled before the first co_await below, so a second request is refused even
    // while the first is still waiting for the key.
    if (m_recording) {
        qDebug().noquote() << "recording: one is already running";
        co_return;
    }
    const std::optional<QRectF> button = m_state.recordButtonKey ? m_state.recordButtonKey->bounds() : std::nullopt;
    const QPointF buttonCorner = button ? button->topLeft() : QPointF();
    const StandardDirectories *directories = scope().plugins().find<StandardDirectories>();
    AudioRecorder *recorder = scope().plugins().find<AudioRecorder>();
    const std::optional<InputDevice> device =
        recorder ? voice_recording::lastRealInputDevice(recorder->listInputDevices()) : std::nullopt;
    // A missing device alone is no refusal: with permission granted, recording goes ahead and
    // recordConfig gets an empty device.
    if (!recorder || !directories || (!device && !recorder->hasPermission())) {
        emitChanges({.isRecordAudio = false, .errorMassageInToast = scope().langKey().noMicrophoneFound(),
                     .isPrepareAudio = false});
        co_return;
    }

    auto recording = std::make_shared<Recording>();
    recording->recorder = recorder;
    recording->path = voice_recording::recordingPath(directories->applicationSupport());
    m_recording = recording;
    const QPointer<ChatBloc> self(this);
    // A spoken question goes to the chat service for its transcript: without a key for a server that
    // needs one, Settings comes first, before anything is recorded.
    co_await scope().appStorg().loadApiKey();
    // During the wait the chat may have gone or releaseRecording() may have emptied m_recording;
    // either way this take is over.
    if (!self || m_recording != recording)
        co_return;
    if (EffectiveService::of(scope()).wantsSetup(scope().settings())) {
        m_recording.reset();
        emitChanges({.isRecordAudio = false, .isPrepareAudio = false});
        emit serviceSettingsWanted();
        co_return;
    }
    if (const QPointer<AudioPlayer> player = m_state.audioPlayer)
        co_await player->stop();
    if (!self || m_recording != recording)
        co_return;
    // The cancel icon starts 80 above the button: a corner at (300, 700) gives (300, 620). Without
    // button bounds it is (0, -80).
    emitChanges({.offsetCancelIconRecord = buttonCorner - QPointF(0, 80), .isPrepareAudio = true});
    QFile::remove(recording->path);
    // A recorder that stops by itself is treated like a release of the button. With stop or kill
    // already in the state, no second StopRecord is added.
    recording->stateListener = connect(recorder, &AudioRecorder::stateChanged, this, [this](AudioRecorder::State state) {
        if (state == AudioRecorder::State::Stopped && !m_state.stop && !m_state.kill)
            add(StopRecord{});
    });

    QString failure;
    try {
        co_await recorder->start(voice_recording::recordConfig(device), recording->path);
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self || m_recording != recording)
        co_return; // the chat closed meanwhile and released the recorder
    // Without the clock no tick would come, and ticks are what end a recording, so that counts as
    // a failed start too.
    if (!failure.isEmpty() || !m_voiceClock) {
        qDebug().noquote() << "recording could not start:" << failure;
        m_recording.reset();
        if (recorder)
            recorder->release();
        emitChanges({.isRecordAudio = false, .errorMassageInToast = scope().langKey().unableToRecordAudio(),
                     .isPrepareAudio = false});
        co_return;
    }
    // The callback holds the recording weakly; a strong pointer would let the ticker keep alive
    // the very object whose destructor stops it.
    recording->ticker = m_voiceClock->startTicking([self, weak = std::weak_ptr<Recording>(recording)] {
        if (const RecordingPtr current = weak.lock(); current && self)
            self->onRecordingTick(current);
    });
}

// Runs on each tick and either advances the time or ends the take. The stop and kill handlers just
// leave flags, which are acted on here.
void ChatBloc::onRecordingTick(const RecordingPtr &recording)
{
    if (recording->ending)
        return;
    // The displayed text is itself the counter: the next value is worked out from timeRecord.
    // Passing maxSeconds ends the take like a stop, so it is transcribed.
    const voice_recording::Tick tick = voice_recording::nextTick(m_state.timeRecord);
    const bool kill = m_state.kill || recording->killAsked;
    const bool stop = m_state.stop || recording->stopAsked;
    if (!kill && !stop && tick.seconds <= voice_recording::maxSeconds) {
        add(ChangeTimeRecord{tick.text});
        return;
    }
    // The previous question is still being transcribed; this one ends after it.
    if (m_state.isGetMassage)
        return;
    recording->ending = true;
    endRecording(recording, kill);
}

// Stops the recorder, then discards the take or transcribes it and schedules the sending. The
// pointer is taken by value so that the coroutine owns the recording across its suspensions.
QCoro::Task<> ChatBloc::endRecording(RecordingPtr recording, bool kill)
{
    const QPointer<ChatBloc> self(this);
    // This raises isGetMassage, so each later exit with the bloc still alive has to add
    // ChangeIsGetMassage{} to lower it again.
    resetAudioRecord();
    recording->stopTicking();
    // Must come before stop(), or the Stopped state it causes could be taken for a recorder that
    // stopped by itself.
    QObject::disconnect(recording->stateListener);
    if (const QPointer<AudioRecorder> recorder = recording->recorder) {
        try {
            co_await recorder->stop();
        } catch (const std::exception &error) {
            qDebug().noquote() << "recording did not stop cleanly:" << error.what();
        }
        if (recorder)
            recorder->release();
    }
    if (!self)
        co_return;
    // Cleared only if it is still this take; another may have begun during the wait. From here a
    // new recording can start while this one is transcribed.
    if (m_recording == recording)
        m_recording.reset();
    if (kill) {
        add(ChangeIsGetMassage{});
        co_return;
    }

    const CancelTokenPtr token = makeCancelToken();
    add(AddNewCancelToken{token});
    QString text;
    QString failure;
    try {
        text = co_await m_apiService.convertAudioToText(recording->path, token);
    } catch (const TextError &error) {
        failure = error.text();
    } catch (const std::exception &error) {
        qDebug().noquote() << "transcription failed:" << error.what();
        // scope() belongs to the bloc, which may have been destroyed during the request.
        failure = self ? scope().langKey().somethingWentWrong() : QString();
    }
    if (!self)
        co_return;
    if (!failure.isEmpty()) {
        qDebug().noquote() << "transcription failed:" << failure;
        add(AddErrorMassage{failure});
        add(ChangeIsGetMassage{});
        co_return;
    }
    // Joined to what is already typed: "Hello" and "world" give "Hello world". An empty box yields
    // a leading space, which sendAfterDelay() trims.
    if (m_state.textController)
        m_state.textController->setText(m_state.textController->text() + QLatin1Char(' ') + text);
    add(SetVariableAfterFinishRecord{token});
    const QList<ChatModelPtr> &shown = m_state.shownMassages();
    // Not awaited, so isGetMassage is lowered without waiting for the pause. The present message
    // count goes along for comparison afterwards.
    sendAfterDelay(int(shown.size()));
    add(ChangeIsGetMassage{});
}

void ChatBloc::resetAudioRecord()
{
    add(RestVariableAfterRecordAudio{true});
}

// Sends the box's text after a pause, unless something intervened. With 4 messages shown before
// and 5 after, CanceledAutoSend is added instead and the text stays in the box.
QCoro::Task<> ChatBloc::sendAfterDelay(int count)
{
    const QPointer<ChatBloc> self(this);
    const QPointer<VoiceClock> clock = m_voiceClock;
    if (!clock)
        co_return;
    try {
        co_await clock->autoSendPause();
        if (!self || m_closed)
            co_return;
        const QList<ChatModelPtr> &shown = m_state.shownMassages();
        if (shown.size() == count && !m_state.canceledAutoSend && m_state.textController)
            add(SendMassage{.content = m_state.textController->text().trimmed(), .isFromRecord = true});
        else
            add(CanceledAutoSend{});
    } catch (const std::exception &error) {
        qDebug().noquote() << "error in send after delay " << error.what();
    }
}

// Drops the take at once, without transcribing. m_recording is emptied first, so a suspended
// _onRecordAudio() finds a mismatch and gives up.
void ChatBloc::releaseRecording()
{
    const RecordingPtr recording = std::exchange(m_recording, nullptr);
    if (!recording)
        return;
    recording->ending = true;
    recording->stopTicking();
    QObject::disconnect(recording->stateListener);
    if (recording->recorder)
        recording->recorder->release();
}

QCoro::Task<> ChatBloc::_onStopRecord(StopRecord)
{
    if (m_state.recordOffsetStream)
        m_state.recordOffsetStream->add(QPointF(-200, -200));
    // Letting go over the cancel icon discards the take instead of sending it.
    if (m_state.isInCancelAudio) {
        add(KillRecord{});
        co_return;
    }
    // Kept on the recording as well, so a release before the first tick is still found when that
    // tick comes.
    if (m_recording)
        m_recording->stopAsked = true;
    emitChanges({.isRecordAudio = false, .stop = true, .isPrepareAudio = false});
}

QCoro::Task<> ChatBloc::_onKillRecord(KillRecord)
{
    if (m_state.recordOffsetStream)
        m_state.recordOffsetStream->add(QPointF(-200, -200));
    if (m_recording)
        m_recording->killAsked = true;
    emitChanges({.isRecordAudio = false, .kill = true, .isPrepareAudio = false});
    co_return;
}

QCoro::Task<> ChatBloc::_onAddOffsetToStream(AddOffsetToStream event)
{
    if (m_state.cancelIconKey) {
        const std::optional<QRectF> target = m_state.cancelIconKey->bounds();
        // The hit test uses a shifted point: an offset of (100, 500) is tested at (112, 545). An
        // icon without bounds counts as outside.
        const bool inside = target && target->contains(event.offset + QPointF(12, 45));
        if (inside != m_state.isInCancelAudio)
            emitChanges({.isInCancelAudio = inside});
    }
    if (m_state.recordOffsetStream)
        m_state.recordOffsetStream->add(event.offset);
    co_return;
}

// The first tick switches the state from preparing to recording; until then _onRecordAudio() has
// set just isPrepareAudio.
QCoro::Task<> ChatBloc::_onChangeTimeRecord(ChangeTimeRecord event)
{
    emitChanges({.isRecordAudio = true, .timeRecord = event.time, .isPrepareAudio = false});
    co_return;
}

// Putting timeRecord back to "0:00" matters beyond display, since the next take counts on from
// that text.
QCoro::Task<> ChatBloc::_onRestVariableAfterRecordAudio(RestVariableAfterRecordAudio)
{
    emitChanges({.isGetMassage = true, .isRecordAudio = false, .kill = false, .stop = false,
                 .timeRecord = QStringLiteral("0:00"), .isInCancelAudio = false, .isPrepareAudio = false});
    co_return;
}

// Lowers canceledAutoSend, or an earlier cancellation would also block the sending of this
// transcript.
QCoro::Task<> ChatBloc::_onSetVariableAfterFinishRecord(SetVariableAfterFinishRecord event)
{
    emitChanges({.canceledAutoSend = false, .cancelToken = event.cancelToken});
    co_return;
}

QCoro::Task<> ChatBloc::_onCanceledAutoSend(CanceledAutoSend)
{
    emitChanges({.canceledAutoSend = true});
    co_return;
}
