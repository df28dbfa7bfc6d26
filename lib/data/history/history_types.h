#pragma once
#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <optional>

// The assistants a conversation belongs to, as stored.
enum class HistoryAssistant { smart, private_ };
QString historyAssistantName(HistoryAssistant assistant);

// A turn that failed, as stored: the error line shown under the question and what its Retry asks.
struct StoredFailure {
    QString text;
    QString question;
    bool isSystem = false; // the question went as an instruction
    bool operator==(const StoredFailure &) const = default;
};

// A shown message as stored: who wrote it, its text, its answer language, a flipped reading direction
// for an answer the server cut, the finish reason that cut it, a reasoning model's thinking, and for a
// failed answer its failure.
struct StoredMessage {
    int sender = 0;
    QString content;
    QString lang;                 // empty: not named
    std::optional<int> direction; // Qt::LayoutDirection when the reader flipped it
    QString end;                  // empty: the answer is whole; else "length" or "content_filter"
    QString reasoning;            // empty: no thinking came with it
    std::optional<qint64> thoughtMs;
    std::optional<StoredFailure> failure;
    bool operator==(const StoredMessage &) const = default;
};

// An entry of the history sent to the models.
struct StoredEntry {
    QString role;
    QString content;
    bool operator==(const StoredEntry &) const = default;
};

// What a conversation is listed with.
struct ConversationSummary {
    qint64 id = 0;
    QString title;
    QDateTime updated;
    QString snippet; // the matching text when listed by a search
    qint64 match = 0; // the newest matching message when listed by a search
};

// A whole stored conversation, enough to continue it.
struct StoredConversation {
    qint64 id = 0;
    QString uid;
    HistoryAssistant assistant = HistoryAssistant::smart;
    QString libraryLabel;
    QString language;
    QString title;
    QDateTime created;
    QDateTime updated;
    QList<StoredMessage> shown;
    QList<StoredEntry> sent;
};

Q_DECLARE_METATYPE(StoredConversation)

// One step of a conversation as it grows: keep the first rows of each list, then append; a changed
// direction of a kept message is carried too. The conversation row is made on its first change.
struct HistoryChange {
    QString uid;
    HistoryAssistant assistant = HistoryAssistant::smart;
    QString libraryLabel;
    QString language;
    QString title;
    qint64 at = 0; // milliseconds since the epoch
    int shownKept = 0;
    QList<StoredMessage> shownAdded;
    int sentKept = 0;
    QList<StoredEntry> sentAdded;
    QList<QPair<int, std::optional<int>>> directions; // position, direction
};
