/*
 * Wraps an SQLite connection and its prepared statements in objects that own them, and turns
 * failed result codes into thrown SqliteError. open gives the connection, prepare makes statements
 * from it, and each statement keeps a pointer to that SqliteDb object to report errors through it.
 * The SqliteDb must therefore stay alive and unmoved while its statements are in use. A statement
 * is bound, stepped, read, and reset before it is bound again.
 */
#include "sqlite_db.h"

#include <QFile>
#include <sqlite3.h>

SqliteError::SqliteError(int code, const QString &message)
    : std::runtime_error(message.toStdString()), m_code(code)
{
}

bool SqliteError::isFull() const
{
    // The low byte of an extended code is its primary code: SQLITE_IOERR_WRITE is 778, and 778 &
    // 0xff is 10, SQLITE_IOERR. The I/O codes below are compared whole, because the primary one
    // would also cover failed reads.
    const int primary = m_code & 0xff;
    return primary == SQLITE_FULL || m_code == SQLITE_IOERR_WRITE || m_code == SQLITE_IOERR_FSYNC
        || m_code == SQLITE_IOERR_SHMSIZE || m_code == SQLITE_IOERR_TRUNCATE;
}

bool SqliteError::isDamaged() const
{
    const int primary = m_code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

SqliteDb::SqliteDb(SqliteDb &&other) noexcept : m_db(std::exchange(other.m_db, nullptr)) {}

SqliteDb &SqliteDb::operator=(SqliteDb &&other) noexcept
{
    if (this != &other) {
        // The connection held so far is closed first, as its handle would be lost once
        // overwritten.
        close();
        m_db = std::exchange(other.m_db, nullptr);
    }
    return *this;
}

SqliteDb::~SqliteDb()
{
    close();
}

void SqliteDb::close()
{
    // The v2 close puts off the real closing while statements remain, so a statement destroyed
    // later can still be finalized. Clearing the pointer makes a second close do nothing.
    if (m_db)
        sqlite3_close_v2(std::exchange(m_db, nullptr));
}

SqliteDb SqliteDb::open(const QString &path, bool readOnly)
{
    SqliteDb db;
    // NOMUTEX leaves out the connection's own lock, so two threads must not use one connection at
    // the same time.
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
        | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db.m_db, flags, nullptr);
    // SQLite usually gives a handle even when opening fails: fail reads the message from it, and
    // db's destructor closes it as the exception leaves.
    if (rc != SQLITE_OK)
        db.fail(rc);
    // isFull depends on this, since without extended codes a failed write arrives as plain
    // SQLITE_IOERR.
    sqlite3_extended_result_codes(db.m_db, 1);
    // A locked database is retried for up to 5000 ms before the call fails as busy.
    sqlite3_busy_timeout(db.m_db, 5000);
    return db;
}

void SqliteDb::fail(int code) const
{
    const QString message = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(code));
    throw SqliteError(code, message);
}

void SqliteDb::exec(const char *sql)
{
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(rc);
}

SqliteStatement SqliteDb::prepare(const char *sql)
{
    sqlite3_stmt *stmt = nullptr;
    const int rc = sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK)
        fail(rc);
    return SqliteStatement(*this, stmt);
}

QVariant SqliteDb::scalar(const char *sql, std::initializer_list<QVariant> binds)
{
    SqliteStatement stmt = prepare(sql);
    stmt.bindAll(binds);
    // A NULL in the column gives the same invalid value as no row. Other values come back as text,
    // so a count of 3 is the string "3" and the caller converts it.
    if (!stmt.step() || stmt.isNull(0))
        return {};
    return QVariant(stmt.text(0));
}

qint64 SqliteDb::lastInsertId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

SqliteStatement::SqliteStatement(SqliteStatement &&other) noexcept
    : m_db(other.m_db), m_stmt(std::exchange(other.m_stmt, nullptr))
{
}

SqliteStatement::~SqliteStatement()
{
    if (m_stmt)
        sqlite3_finalize(m_stmt);
}

SqliteStatement &SqliteStatement::bind(int index, const QVariant &value)
{
    int rc = SQLITE_OK;
    if (value.isNull()) {
        rc = sqlite3_bind_null(m_stmt, index);
    } else if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong
               || value.typeId() == QMetaType::Bool) {
        rc = sqlite3_bind_int64(m_stmt, index, value.toLongLong());
    } else {
        // Types not named above, such as double, are stored as text. SQLITE_TRANSIENT makes SQLite
        // take its own copy, needed because utf8 ends with this block.
        const QByteArray utf8 = value.toString().toUtf8();
        rc = sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK)
        m_db->fail(rc);
    return *this;
}

SqliteStatement &SqliteStatement::bindAll(std::initializer_list<QVariant> values)
{
    int index = 1;
    for (const QVariant &value : values)
        bind(index++, value);
    return *this;
}

bool SqliteStatement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The failed run is ended before the throw, so the statement does not stay active; rc already
    // holds the code to report.
    sqlite3_reset(m_stmt);
    m_db->fail(rc);
}

void SqliteStatement::reset()
{
    sqlite3_reset(m_stmt);
    // A reset alone keeps the old bindings. Clearing them makes a value left unbound next time
    // NULL instead of the previous row's value.
    sqlite3_clear_bindings(m_stmt);
}

qint64 SqliteStatement::integer(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

QString SqliteStatement::text(int column) const
{
    // The text is fetched before its size because this call may convert the value to UTF-8, and
    // the byte count must be that of the converted text. NULL gives a null pointer and size 0,
    // hence an empty string.
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return QString::fromUtf8(data, sqlite3_column_bytes(m_stmt, column));
}

bool SqliteStatement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}
