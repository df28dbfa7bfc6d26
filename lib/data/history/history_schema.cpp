#include "history_schema.h"

#include <QFile>
#include <sqlite3.h>

namespace HistorySchema {

namespace {

void firstLayout(SqliteDb &db)
{
    db.exec("CREATE TABLE conversations ("
            " id INTEGER PRIMARY KEY,"
            " uid TEXT NOT NULL UNIQUE,"
            " assistant TEXT NOT NULL,"
            " library_label TEXT NOT NULL DEFAULT '',"
            " language TEXT NOT NULL DEFAULT '',"
            " title TEXT NOT NULL DEFAULT '',"
            " created_at INTEGER NOT NULL,"
            " updated_at INTEGER NOT NULL);"
            "CREATE INDEX conversations_by_assistant ON conversations(assistant, updated_at DESC);"
            "CREATE TABLE shown_messages ("
            " id INTEGER PRIMARY KEY,"
            " conversation_id INTEGER NOT NULL REFERENCES conversations(id) ON DELETE CASCADE,"
            " position INTEGER NOT NULL,"
            " sender INTEGER NOT NULL,"
            " content TEXT NOT NULL,"
            " lang TEXT NOT NULL DEFAULT '',"
            " direction INTEGER,"
            " UNIQUE(conversation_id, position));"
            "CREATE TABLE sent_entries ("
            " conversation_id INTEGER NOT NULL REFERENCES conversations(id) ON DELETE CASCADE,"
            " position INTEGER NOT NULL,"
            " role TEXT NOT NULL,"
            " content TEXT NOT NULL,"
            " PRIMARY KEY(conversation_id, position)) WITHOUT ROWID;"
            "CREATE VIRTUAL TABLE message_index USING fts5(body, tokenize='unicode61 remove_diacritics 2');");
}

// Builds the index again, from the old one, with its own entries for prefixes of these lengths.
void rebuildIndexWithPrefixes(SqliteDb &db, const QString &lengths)
{
    db.exec(QStringLiteral("CREATE VIRTUAL TABLE message_index_prefixed USING fts5(body,"
                           " tokenize='unicode61 remove_diacritics 2', prefix='%1');"
                           "INSERT INTO message_index_prefixed(rowid, body) SELECT rowid, body FROM message_index;"
                           "DROP TABLE message_index;"
                           "ALTER TABLE message_index_prefixed RENAME TO message_index;")
                .arg(lengths)
                .toUtf8()
                .constData());
}

// Prefixes of common words ("t", "th", "the") match most messages: without an index of their
// own, each search merges all their rows before taking the newest.
void prefixIndex(SqliteDb &db)
{
    rebuildIndexWithPrefixes(db, QStringLiteral("1 2 3 4 5 6"));
}

// The last typed word is matched as a prefix, and a prefix longer than the indexed ones merges every
// row of every word it starts, in a time that grows with the file: words of up to 12 characters get
// their own.
void longerPrefixIndex(SqliteDb &db)
{
    rebuildIndexWithPrefixes(db, QStringLiteral("1 2 3 4 5 6 7 8 9 10 11 12"));
}

// An answer the server cut keeps the finish reason that cut it, so a reopened conversation tells it.
void answerEnds(SqliteDb &db)
{
    db.exec("ALTER TABLE shown_messages ADD COLUMN answer_end TEXT NOT NULL DEFAULT ''");
}

// A reasoning model's thinking stays with its answer, and how long it thought; it is not indexed, as a
// search looks for what was said.
void answerReasoning(SqliteDb &db)
{
    db.exec("ALTER TABLE shown_messages ADD COLUMN reasoning TEXT NOT NULL DEFAULT '';"
            "ALTER TABLE shown_messages ADD COLUMN thought_ms INTEGER");
}

// A failed turn keeps its error line and the question its Retry asks again, so a reopened conversation
// shows it as it was; NULL is no failure. Not indexed: it is not what was said.
void answerFailures(SqliteDb &db)
{
    db.exec("ALTER TABLE shown_messages ADD COLUMN failure TEXT;"
            "ALTER TABLE shown_messages ADD COLUMN failure_question TEXT NOT NULL DEFAULT '';"
            "ALTER TABLE shown_messages ADD COLUMN failure_is_system INTEGER NOT NULL DEFAULT 0");
}

} // namespace

const std::vector<Migration> &migrations()
{
    static const std::vector<Migration> steps{firstLayout,     prefixIndex,     longerPrefixIndex,
                                              answerEnds,      answerReasoning, answerFailures};
    return steps;
}

void migrate(SqliteDb &db, const QString &path, const std::vector<Migration> &steps)
{
    const int current = db.scalar("PRAGMA user_version").toInt();
    if (current > int(steps.size()))
        throw SqliteError(SQLITE_ERROR, QStringLiteral("the history file is of a newer version (%1)").arg(current));
    // Asked once: a fresh file gains its layout in several steps with nothing to keep a copy of.
    const bool holdsData = db.scalar("SELECT count(*) FROM sqlite_master").toInt() > 0;
    for (int next = current + 1; next <= int(steps.size()); ++next) {
        if (holdsData) {
            db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
            const QString copy = path + QStringLiteral(".before-v%1").arg(next);
            QFile::remove(copy);
            if (!QFile::copy(path, copy))
                throw SqliteError(SQLITE_CANTOPEN, QStringLiteral("no copy of the history file could be made"));
            QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        }
        db.exec("BEGIN IMMEDIATE");
        try {
            steps[next - 1](db);
            db.exec(QStringLiteral("PRAGMA user_version = %1").arg(next).toUtf8().constData());
            db.exec("COMMIT");
        } catch (...) {
            sqlite3_exec(db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }
}

} // namespace HistorySchema
