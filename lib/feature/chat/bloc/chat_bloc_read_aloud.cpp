// Read-aloud.
#include "chat_bloc.h"

#include <QUrl>

QCoro::Task<> ChatBloc::_onPlayAudioText(PlayAudioText event)
{
    if (m_state.isTypingFromStream)
        co_return;
    const QList<ChatModelPtr> &list = m_state.isPrivate ? m_state.massagesChatBoot : m_state.massagesDorvi;
    if (event.index < 0 || event.index >= list.size())
        co_return;
    const ChatModelPtr &message = list.at(event.index);
    if (message->audioUrl && m_state.audioPlayer)
        m_state.audioPlayer->play(QUrl(*message->audioUrl));
}

QCoro::Task<> ChatBloc::_onStopPlayAudio(StopPlayAudio)
{
    if (m_state.audioPlayer)
        m_state.audioPlayer->stop();
    co_return;
}
