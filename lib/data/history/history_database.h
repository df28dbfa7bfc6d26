#pragma once
#include "history_types.h"
#include "sqlite_db.h"

#include <QHash>
#include <functional>
#include <optional>

// The conversations file on one connection, used by one thread. Every call is one transaction and
// throws SqliteError when the file refuses it; nothing half-done is left behind.
class HistoryDatabase {
public:
    // Snippet marks around the matching words (private-use characters, never in typed text).
    static constexpr QChar matchStart{0xE000};
    static constexpr QChar matchEnd{0xE001};

    // Opens or creates the file (mode 0600, WAL journal, secure deletion) and brings its layout up to
    // date. A file that is not a readable database is moved aside and a fresh one started; keptAs then
    // names where the old one is.
    static HistoryDatabase open(const QString &path, QString *keptAs = nullptr);
    // A second connection for reading only.
    static HistoryDatabase openReader(const QString &path);

    void apply(const HistoryChange &change);
    QList<ConversationSummary> list(HistoryAssistant assistant);
    // The conversations of the newest `limit` matching messages, newest first; only the first
    // `withSnippets` carry their snippet (a list shows a screenful at first), the rest ask `snippets`.
    QList<ConversationSummary> search(HistoryAssistant assistant, const QString &typed, int limit = 200,
                                      int withSnippets = 30);
    // The snippets of these matching messages (ConversationSummary::match) for the same typed text.
    QHash<qint64, QString> snippets(const QString &typed, const QList<qint64> &matches);
    std::optional<StoredConversation> load(qint64 id);
    std::optional<StoredConversation> loadByUid(const QString &uid);
    void rename(qint64 id, const QString &title);
    void remove(qint64 id);
    void removeAll(HistoryAssistant assistant);

    // Runs inside every write transaction just before it commits (a slow disk in benchmarks).
    void setBeforeCommit(std::function<void()> hook) { m_beforeCommit = std::move(hook); }
    SqliteDb &db() { return m_db; }

private:
    template <typename F> void write(F &&body);
    // Removes the listed conversations' rows and rewrites the index so no deleted word stays in the file.
    void removeWhere(const char *idsQuery, const QVariant &bound);
    std::optional<StoredConversation> loadRow(SqliteStatement &row);
    QHash<qint64, QString> snippetsOf(const QString &query, const QList<qint64> &matches);

    SqliteDb m_db;
    std::function<void()> m_beforeCommit;
};
