#pragma once
#include "feature/chat/bloc/chat_bloc.h"

#include <functional>

// What the chat screen's components hold of the chat: its latest state, and the way to send it
// events. A tap can be set to hear every event the screen sends (tests use it).
class ChatEvents {
public:
    using Tap = std::function<void(const ChatEvent &)>;
    explicit ChatEvents(ChatBloc &bloc) : m_bloc(bloc) {}

    void add(ChatEvent event)
    {
        if (m_tap)
            m_tap(event);
        m_bloc.add(std::move(event));
    }
    const ChatState &state() const { return m_bloc.state(); }
    ChatBloc &bloc() const { return m_bloc; }
    void setTap(Tap tap) { m_tap = std::move(tap); }

private:
    ChatBloc &m_bloc;
    Tap m_tap;
};
