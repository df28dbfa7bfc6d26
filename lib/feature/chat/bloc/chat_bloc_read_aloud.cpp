// Read-aloud: an answer spoken through the speech service and played from its address.
#include "chat_bloc.h"

#include "feature/chat/model/spoken_message.h"

#include "core/text_error.h"

#include <QDebug>
#include <QUrl>
#include <utility>

QCoro::Task<> ChatBloc::_onPlayAudioText(PlayAudioText event)
{
    if (m_state.isTypingFromStream)
        co_return;
    const QList<ChatModelPtr> &shown = m_state.shownMassages();
    const ChatModelPtr message = event.index >= 0 && event.index < shown.size() ? shown.at(event.index) : event.model;
    if (!message)
        co_return;
    // The player is the chat's: a new read-aloud replaces the built-in voice's reading.
    stopBuiltInReading();
    if (!message->audioUrl) {
        const ChatModelPtr read = event.model ? event.model : message;
        if (m_apiService.usesBuiltInVoice())
            co_await speakWithBuiltInVoice(read);
        else
            co_await speakTextReceive(read);
        co_return;
    }
    const QPointer<ChatBloc> self(this);
    try {
        co_await setAudioPlayer(*message->audioUrl);
    } catch (const TextError &failure) {
        if (self)
            emitChanges({.errorMassageInToast = failure.text()});
    } catch (const std::exception &failure) {
        qDebug().noquote() << "read-aloud failed:" << failure.what();
        if (self)
            emitChanges({.errorMassageInToast = scope().langKey().somethingWentWrong()});
    }
}

QCoro::Task<> ChatBloc::speakTextReceive(ChatModelPtr model)
{
    const QPointer<ChatBloc> self(this);
    const CancelTokenPtr token = makeCancelToken();
    m_speechFetches.append(token);
    emitChanges({.isTyping = true, .cancelToken = token});
    // Read now: the chat may be gone when the fetch fails.
    const QString somethingWentWrong = scope().langKey().somethingWentWrong();
    QString failure;
    try {
        const QString address = co_await m_apiService.getAudioForText(token, spokenMessage(*model));
        // Kept on the message even when it cannot be played, so a second read asks no one.
        model->audioUrl = address;
        if (!self)
            co_return;
        co_await setAudioPlayer(address);
    } catch (const TextError &error) {
        failure = error.text();
    } catch (const std::exception &error) {
        qDebug().noquote() << "read-aloud failed:" << error.what();
        failure = somethingWentWrong;
    }
    if (!self)
        co_return;
    // A fetch the stop mark ended no longer holds the chat busy.
    const bool held = m_speechFetches.removeOne(token);
    if (!failure.isEmpty())
        emitChanges({.errorMassageInToast = failure});
    if (held && m_speechFetches.isEmpty())
        emitChanges({.isTyping = false});
}

bool ChatBloc::stopSpeechFetches(const QString &reason)
{
    // A cancel may finish a fetch at once, which then takes itself off the list.
    const QList<CancelTokenPtr> fetches = std::exchange(m_speechFetches, {});
    for (const CancelTokenPtr &token : fetches)
        token->cancel(reason);
    return !fetches.isEmpty();
}

QCoro::Task<> ChatBloc::setAudioPlayer(QString address)
{
    const QPointer<AudioPlayer> player = m_state.audioPlayer;
    if (!player) {
        qDebug().noquote() << "read-aloud: no audio player";
        co_return;
    }
    co_await player->play(QUrl(address));
}

QCoro::Task<> ChatBloc::_onStopPlayAudio(StopPlayAudio)
{
    stopBuiltInReading();
    if (const QPointer<AudioPlayer> player = m_state.audioPlayer)
        co_await player->stop();
}
