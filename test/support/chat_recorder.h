#pragma once
#include "feature/chat/bloc/chat_bloc.h"

#include <QList>
#include <QStringList>

// Records every state a ChatBloc publishes and describes each publication by the fields it changed,
// so a scenario can be compared with a table of expected publications.
class ChatRecorder : public QObject {
    Q_OBJECT
public:
    explicit ChatRecorder(ChatBloc &bloc);

    const QList<ChatState> &states() const { return m_states; }
    int count() const { return int(m_states.size()) - 1; }
    // One line per publication since the start (or since `from`): "field=value; field=value".
    // Publications that only clear isTyping, which come on their own 200 ms timer, are left out unless asked.
    QStringList changes(int from = 0, bool withTypingOff = false) const;
    // Whether some publication since `from` cleared isTyping on its own.
    bool typingCleared(int from = 0) const;

    static QString describe(const ChatState &previous, const ChatState &next);
    // Long texts are shortened to their first 24 characters and "…".
    static QString shortText(const QString &text);
    static QString history(const QList<HistoryEntry> &entries);
    static QString messages(const QList<ChatModelPtr> &models);

private:
    QList<ChatState> m_states;
};
