/*
 * Stores conversations in a SQLite file and finds them again by full-text search. Each
 * conversation has a row in conversations and two sequences of its own, numbered by position:
 * shown_messages and sent_entries. The message_index table holds normalized message text under the
 * rowid of its shown_messages row, so whatever adds or deletes messages must change both tables
 * together. Row changes run inside write as one transaction, while search and load read within a
 * transaction of their own. A file has to pass through open, which creates, configures and
 * migrates it, before openReader can query it.
 */
#include "history_database.h"

#include "history_schema.h"
#include "history_text.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <sqlite3.h>

// These words are stored in the assistant column and compared in queries, so changing one would
// cut existing rows off from list, search and removeAll.
QString historyAssistantName(HistoryAssistant assistant)
{
    return assistant == HistoryAssistant::private_ ? QStringLiteral("private") : QStringLiteral("smart");
}

namespace {

constexpr auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner;

// Apart from the journal mode, which the file remembers, these settings belong to the connection,
// so a replacement file opened later needs them set again.
void configure(SqliteDb &db)
{
    db.exec("PRAGMA journal_mode=WAL");
    // With a write-ahead log, FULL syncs the log at every commit, so a committed change survives a
    // power cut.
    db.exec("PRAGMA synchronous=FULL");
    // Deleted content is overwritten with zeros instead of lingering in free pages; removeWhere
    // builds on this.
    db.exec("PRAGMA secure_delete=ON");
    db.exec("PRAGMA foreign_keys=ON");
    // Reading the schema fails here on a file that is not a database.
    db.scalar("SELECT count(*) FROM sqlite_master");
}

// Renames the database to a name ending in the UTC time, such as "x.damaged-20250131120000", so
// its content is kept while the path becomes free for a new file.
void moveAside(const QString &path, QString *keptAs)
{
    const QString kept = path + QStringLiteral(".damaged-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss"));
    // QFile::rename refuses to overwrite, so a copy set aside within the same second has to go
    // first.
    QFile::remove(kept);
    QFile::rename(path, kept);
    for (const char *suffix : {"-wal", "-shm"}) {
        const QString side = path + QLatin1String(suffix);
        // A log left under the old name would sit beside the new database as if it belonged to it,
        // so one that cannot be moved is deleted.
        if (QFile::exists(side) && !QFile::rename(side, kept + QLatin1String(suffix)))
            QFile::remove(side);
    }
    if (keptAs)
        *keptAs = kept;
}

// Creates an empty file, which SQLite accepts as a new database, so that access is narrowed to the
// owner before any history is written. Existing files have their permissions narrowed again at
// each call.
void ensureFile(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!QFile::exists(path)) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.close();
    }
    QFile::setPermissions(path, ownerOnly);
}

QDateTime fromMs(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

} // namespace

HistoryDatabase HistoryDatabase::open(const QString &path, QString *keptAs)
{
    ensureFile(path);
    HistoryDatabase history;
    try {
        history.m_db = SqliteDb::open(path);
        configure(history.m_db);
        HistorySchema::migrate(history.m_db, path);
    } catch (const SqliteError &error) {
        // Only damage leads to a fresh file. Any other error goes to the caller with the history
        // still in its place.
        if (!error.isDamaged())
            throw;
        // The connection must let go of the file before it is renamed. The second attempt below
        // has no handler, so an error there reaches the caller.
        history.m_db.close();
        moveAside(path, keptAs);
        ensureFile(path);
        history.m_db = SqliteDb::open(path);
        configure(history.m_db);
        HistorySchema::migrate(history.m_db, path);
    }
    for (const char *suffix : {"-wal", "-shm"}) {
        if (QFile::exists(path + QLatin1String(suffix)))
            QFile::setPermissions(path + QLatin1String(suffix), ownerOnly);
    }
    return history;
}

// Does no creating, configuring or migrating, so the tables the queries name must already be in
// the file.
HistoryDatabase HistoryDatabase::openReader(const QString &path)
{
    HistoryDatabase history;
    history.m_db = SqliteDb::open(path, true);
    return history;
}

// Runs body as one transaction: either everything it did is committed, or an exception undoes it
// and travels on. SQLite does not nest BEGIN, so body must not call another method that opens a
// transaction.
template <typename F> void HistoryDatabase::write(F &&body)
{
    // IMMEDIATE takes the write lock at once, so what body reads before its first change cannot be
    // altered by another connection in between.
    m_db.exec("BEGIN IMMEDIATE");
    try {
        body();
        // The hook runs while the transaction is still open, so an exception from it rolls the
        // whole change back.
        if (m_beforeCommit)
            m_beforeCommit();
        m_db.exec("COMMIT");
    } catch (...) {
        // Called directly with its result ignored: SQLite may already have rolled back by itself,
        // and a second error must not replace the one being rethrown.
        sqlite3_exec(m_db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// Creates the conversation if its uid is new, then replaces the tail of both sequences. With five
// messages stored at 0 to 4, shownKept 3 and two added, rows 3 and 4 are deleted and the new ones
// take positions 3 and 4. Nothing before the kept count is rewritten except the directions listed
// in the change.
void HistoryDatabase::apply(const HistoryChange &change)
{
    write([&] {
        QVariant found = m_db.scalar("SELECT id FROM conversations WHERE uid = ?", {change.uid});
        qint64 id = 0;
        if (!found.isValid()) {
            m_db.prepare("INSERT INTO conversations(uid, assistant, library_label, language, title, created_at,"
                         " updated_at) VALUES(?, ?, ?, ?, ?, ?, ?)")
                .bindAll({change.uid, historyAssistantName(change.assistant), change.libraryLabel, change.language,
                          change.title, change.at, change.at})
                .run();
            id = m_db.lastInsertId();
        } else {
            id = found.toLongLong();
            // Only an empty title is filled in, so one set through rename survives later changes.
            // The assistant, library label and language stay as first inserted.
            m_db.prepare("UPDATE conversations SET updated_at = ?, title = CASE WHEN title = '' THEN ? ELSE title END"
                         " WHERE id = ?")
                .bindAll({change.at, change.title, id})
                .run();
        }
        // The index rows are found through shown_messages, so they must be deleted before the
        // messages themselves.
        m_db.prepare("DELETE FROM message_index WHERE rowid IN"
                     " (SELECT id FROM shown_messages WHERE conversation_id = ? AND position >= ?)")
            .bindAll({id, change.shownKept})
            .run();
        m_db.prepare("DELETE FROM shown_messages WHERE conversation_id = ? AND position >= ?")
            .bindAll({id, change.shownKept})
            .run();
        SqliteStatement addShown = m_db.prepare(
            "INSERT INTO shown_messages(conversation_id, position, sender, content, lang, direction, answer_end,"
            " reasoning, thought_ms, failure, failure_question, failure_is_system)"
            " VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        SqliteStatement addIndex = m_db.prepare("INSERT INTO message_index(rowid, body) VALUES(?, ?)");
        int position = change.shownKept;
        for (const StoredMessage &message : change.shownAdded) {
            // Optional fields are written as an invalid QVariant when absent, and loadRow tests
            // those columns for null. The failure text column alone tells whether there was a
            // failure; the other two then hold mere fillers.
            addShown
                .bindAll({id, position++, message.sender, message.content, message.lang,
                          message.direction ? QVariant(*message.direction) : QVariant(), message.end,
                          message.reasoning, message.thoughtMs ? QVariant(*message.thoughtMs) : QVariant(),
                          message.failure ? QVariant(message.failure->text) : QVariant(),
                          message.failure ? message.failure->question : QString(),
                          message.failure && message.failure->isSystem})
                .run();
            // The id must be read right after the message is inserted, since it becomes the rowid
            // that ties the index entry to that message.
            addIndex.bindAll({m_db.lastInsertId(), HistoryText::normalized(message.content)}).run();
        }
        SqliteStatement flip = m_db.prepare("UPDATE shown_messages SET direction = ? WHERE conversation_id = ?"
                                            " AND position = ?");
        // Runs after the inserts, so a position may also name a message just added. A position
        // with no row changes nothing.
        for (const auto &[at, direction] : change.directions)
            flip.bindAll({direction ? QVariant(*direction) : QVariant(), id, at}).run();

        m_db.prepare("DELETE FROM sent_entries WHERE conversation_id = ? AND position >= ?")
            .bindAll({id, change.sentKept})
            .run();
        SqliteStatement addSent = m_db.prepare(
            "INSERT INTO sent_entries(conversation_id, position, role, content) VALUES(?, ?, ?, ?)");
        position = change.sentKept;
        for (const StoredEntry &entry : change.sentAdded)
            addSent.bindAll({id, position++, entry.role, entry.content}).run();
    });
}

// Conversations updated in the same millisecond are ordered by id, the higher first, which keeps
// the order stable between calls.
QList<ConversationSummary> HistoryDatabase::list(HistoryAssistant assistant)
{
    QList<ConversationSummary> out;
    SqliteStatement rows = m_db.prepare("SELECT id, title, updated_at FROM conversations WHERE assistant = ?"
                                        " ORDER BY updated_at DESC, id DESC");
    rows.bindAll({historyAssistantName(assistant)});
    while (rows.step())
        out.append({rows.integer(0), rows.text(1), fromMs(rows.integer(2)), {}});
    return out;
}

// Returns one entry per conversation, with the rowid of its matching message. The limit counts
// messages, not conversations: if the newest 50 matches all lie in one conversation, a limit of 50
// gives a single entry.
QList<ConversationSummary> HistoryDatabase::search(HistoryAssistant assistant, const QString &typed, int limit,
                                                   int withSnippets)
{
    const QString query = HistoryText::ftsQuery(typed);
    if (query.isEmpty())
        return {};
    QList<ConversationSummary> out;
    // One read transaction keeps the matches and their snippets on the same snapshot while another
    // connection writes.
    m_db.exec("BEGIN");
    try {
        // Newest matching messages first, bounded, so a common word costs the same in any size of file.
        SqliteStatement rows = m_db.prepare(
            "SELECT c.id, c.title, c.updated_at, message_index.rowid"
            " FROM message_index JOIN shown_messages m ON m.id = message_index.rowid"
            " JOIN conversations c ON c.id = m.conversation_id"
            " WHERE message_index MATCH ? AND c.assistant = ? ORDER BY message_index.rowid DESC LIMIT ?");
        rows.bindAll({query, historyAssistantName(assistant), limit});
        QSet<qint64> seen;
        while (rows.step()) {
            const qint64 id = rows.integer(0);
            // Rows come with the highest rowid first, so the match kept for a conversation is its
            // latest one.
            if (seen.contains(id))
                continue;
            seen.insert(id);
            out.append({id, rows.text(1), fromMs(rows.integer(2)), {}, rows.integer(3)});
        }
        // Matches arrive in message order, which can differ from the order in which conversations
        // were last updated. Sorting comes before the snippets are chosen, so these go to the
        // entries at the top.
        std::stable_sort(out.begin(), out.end(), [](const auto &a, const auto &b) { return a.updated > b.updated; });
        QList<qint64> first;
        for (qsizetype i = 0; i < std::min<qsizetype>(out.size(), withSnippets); ++i)
            first.append(out[i].match);
        const QHash<qint64, QString> made = snippetsOf(query, first);
        // The list first was filled from the start of out, so equal indexes mean the same
        // conversation. A rowid without a snippet gives an empty string.
        for (qsizetype i = 0; i < first.size(); ++i)
            out[i].snippet = made.value(first[i]);
        m_db.exec("COMMIT");
    } catch (...) {
        sqlite3_exec(m_db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    return out;
}

// Makes snippets for entries that search left without one: pass the same typed text and their
// match values. Rowids that no longer exist or do not match are missing from the result.
QHash<qint64, QString> HistoryDatabase::snippets(const QString &typed, const QList<qint64> &matches)
{
    const QString query = HistoryText::ftsQuery(typed);
    return query.isEmpty() ? QHash<qint64, QString>{} : snippetsOf(query, matches);
}

// A snippet costs a pass over its message, so only the messages asked for get one. The rowid range lets
// the index walk only the rows between them (the plus keeps the list from becoming one lookup per row,
// each of which would set the query up again).
QHash<qint64, QString> HistoryDatabase::snippetsOf(const QString &query, const QList<qint64> &matches)
{
    QHash<qint64, QString> byRow;
    // The minimum and maximum below are dereferenced, which an empty list would not allow.
    if (matches.isEmpty())
        return byRow;
    QStringList chosen;
    for (qint64 rowid : matches)
        chosen.append(QString::number(rowid));
    // The hit is enclosed in U+E000 and U+E001, private-use characters that ordinary text hardly
    // contains. The excerpt spans at most 12 tokens, with an ellipsis where text is cut off.
    SqliteStatement snippets = m_db.prepare(
        "SELECT rowid, snippet(message_index, 0, char(57344), char(57345), '…', 12) FROM message_index"
        " WHERE message_index MATCH ? AND rowid BETWEEN ? AND ?"
        " AND +rowid IN (SELECT value FROM json_each(?))");
    // For matches 30, 7 and 12 the range is 7 to 30 and the list is "[30,7,12]". Passing the list
    // as one JSON text keeps the statement the same for any number of rowids.
    snippets.bindAll({query, *std::min_element(matches.begin(), matches.end()),
                      *std::max_element(matches.begin(), matches.end()),
                      QLatin1Char('[') + chosen.join(QLatin1Char(',')) + QLatin1Char(']')});
    while (snippets.step())
        byRow.insert(snippets.integer(0), snippets.text(1));
    return byRow;
}

// Expects a bound statement that has not been stepped, with its columns in the order load selects
// them. The further queries rely on the caller's transaction to see the same state as the row.
std::optional<StoredConversation> HistoryDatabase::loadRow(SqliteStatement &row)
{
    if (!row.step())
        return std::nullopt;
    StoredConversation c;
    c.id = row.integer(0);
    c.uid = row.text(1);
    // Any stored word other than "private" is read as the smart assistant.
    c.assistant = row.text(2) == QLatin1String("private") ? HistoryAssistant::private_ : HistoryAssistant::smart;
    c.libraryLabel = row.text(3);
    c.language = row.text(4);
    c.title = row.text(5);
    c.created = fromMs(row.integer(6));
    c.updated = fromMs(row.integer(7));
    SqliteStatement shown = m_db.prepare("SELECT sender, content, lang, direction, answer_end, reasoning, thought_ms,"
                                         " failure, failure_question, failure_is_system"
                                         " FROM shown_messages WHERE conversation_id = ? ORDER BY position");
    shown.bindAll({c.id});
    while (shown.step()) {
        StoredMessage m{int(shown.integer(0)), shown.text(1), shown.text(2), std::nullopt, shown.text(4)};
        if (!shown.isNull(3))
            m.direction = int(shown.integer(3));
        m.reasoning = shown.text(5);
        if (!shown.isNull(6))
            m.thoughtMs = shown.integer(6);
        if (!shown.isNull(7))
            m.failure = StoredFailure{shown.text(7), shown.text(8), shown.integer(9) != 0};
        c.shown.append(m);
    }
    SqliteStatement sent = m_db.prepare("SELECT role, content FROM sent_entries WHERE conversation_id = ?"
                                        " ORDER BY position");
    sent.bindAll({c.id});
    while (sent.step())
        c.sent.append({sent.text(0), sent.text(1)});
    return c;
}

std::optional<StoredConversation> HistoryDatabase::load(qint64 id)
{
    // The conversation and its two sequences come from separate queries; the transaction stops a
    // concurrent change from mixing old and new parts. An unknown id still reaches the COMMIT and
    // returns nothing.
    m_db.exec("BEGIN");
    try {
        SqliteStatement row = m_db.prepare("SELECT id, uid, assistant, library_label, language, title, created_at,"
                                           " updated_at FROM conversations WHERE id = ?");
        row.bindAll({id});
        auto loaded = loadRow(row);
        m_db.exec("COMMIT");
        return loaded;
    } catch (...) {
        sqlite3_exec(m_db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// The id is looked up before load opens its transaction, so a conversation removed in between
// comes back as nothing.
std::optional<StoredConversation> HistoryDatabase::loadByUid(const QString &uid)
{
    const QVariant id = m_db.scalar("SELECT id FROM conversations WHERE uid = ?", {uid});
    return id.isValid() ? load(id.toLongLong()) : std::nullopt;
}

// Leaves updated_at alone, so the conversation keeps its place in the list. An empty title lets
// the next apply fill one in.
void HistoryDatabase::rename(qint64 id, const QString &title)
{
    write([&] { m_db.prepare("UPDATE conversations SET title = ? WHERE id = ?").bindAll({title, id}).run(); });
}

// Deletes the chosen conversations with everything that hangs on them. The query becomes part of
// the SQL text, so it must be a fixed SELECT of a single id column with one placeholder for bound.
void HistoryDatabase::removeWhere(const char *idsQuery, const QVariant &bound)
{
    write([&] {
        // The ids are collected once, since the deletions remove the rows they are derived from.
        // The temporary table lives as long as the connection, so it is emptied before use.
        m_db.exec("CREATE TEMP TABLE IF NOT EXISTS doomed(id INTEGER PRIMARY KEY); DELETE FROM doomed;");
        const QByteArray fill = QByteArray("INSERT INTO doomed(id) ") + idsQuery;
        m_db.prepare(fill.constData()).bindAll({bound}).run();
        // The order matters: index entries are found through shown_messages, and both sequences go
        // before the conversations they refer to.
        m_db.exec("DELETE FROM message_index WHERE rowid IN"
                  " (SELECT id FROM shown_messages WHERE conversation_id IN (SELECT id FROM doomed));"
                  "DELETE FROM shown_messages WHERE conversation_id IN (SELECT id FROM doomed);"
                  "DELETE FROM sent_entries WHERE conversation_id IN (SELECT id FROM doomed);"
                  "DELETE FROM conversations WHERE id IN (SELECT id FROM doomed);"
                  "DELETE FROM doomed;"
                  // Deleting from the index only adds tombstones; rewriting its segments drops the words.
                  "INSERT INTO message_index(message_index) VALUES('optimize');");
    });
    // The log keeps old pages until it is folded back into the file and emptied.
    m_db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
}

void HistoryDatabase::remove(qint64 id)
{
    removeWhere("SELECT id FROM conversations WHERE id = ?", id);
}

void HistoryDatabase::removeAll(HistoryAssistant assistant)
{
    removeWhere("SELECT id FROM conversations WHERE assistant = ?", historyAssistantName(assistant));
}
