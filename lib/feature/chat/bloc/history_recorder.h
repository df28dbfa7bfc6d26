#pragma once
#include "chat_state.h"
#include "data/history/history_types.h"

#include <QObject>
#include <QPointer>
#include <optional>

class HistoryStore;
struct ChatResume;

// Keeps a chat's conversation in the history store: every published state whose lists differ from
// what was saved becomes one change (kept prefix + new rows). The lists change only when a message
// closes, so a streamed piece costs nothing here. A conversation is stored from its first question on;
// a new template in library mode starts a new one.
class HistoryRecorder : public QObject {
    Q_OBJECT
public:
    HistoryRecorder(HistoryStore &store, QString language, QObject *parent = nullptr);
    // Continues a stored conversation: its rows are already there.
    void resume(const StoredConversation &stored, const ChatState &state);
    // Compares the state's lists with what was saved and sends the difference.
    void record(const ChatState &state);
    QString uid() const { return m_uid; }

private:
    void startNew();

    QPointer<HistoryStore> m_store;
    QString m_language;
    QString m_uid;
    bool m_started = false;
    QString m_titleForChat;
    QList<ChatModelPtr> m_shown;
    QList<std::optional<int>> m_directions;
    QList<HistoryEntry> m_sent;
};

// The conversions between the engine's messages and stored rows.
StoredMessage storedMessage(const ChatModel &model);
ChatModelPtr chatModelFrom(const StoredMessage &message);
ChatResume chatResumeFrom(const StoredConversation &stored);
