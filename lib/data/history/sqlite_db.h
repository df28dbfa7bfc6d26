#pragma once
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <initializer_list>
#include <memory>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

// A failed SQLite call: the result code and the library's message.
class SqliteError : public std::runtime_error {
public:
    SqliteError(int code, const QString &message);
    int code() const { return m_code; }
    // The disk or its quota is full.
    bool isFull() const;
    // The file is not a database or is damaged.
    bool isDamaged() const;

private:
    int m_code;
};

class SqliteStatement;

// One connection, used by one thread only. Every failure throws SqliteError.
class SqliteDb {
public:
    SqliteDb() = default;
    SqliteDb(const SqliteDb &) = delete;
    SqliteDb &operator=(const SqliteDb &) = delete;
    SqliteDb(SqliteDb &&other) noexcept;
    SqliteDb &operator=(SqliteDb &&other) noexcept;
    ~SqliteDb();

    static SqliteDb open(const QString &path, bool readOnly = false);
    bool isOpen() const { return m_db != nullptr; }
    void close();

    void exec(const char *sql);
    SqliteStatement prepare(const char *sql);
    // The first column of the first row, or an invalid value when there is none.
    QVariant scalar(const char *sql, std::initializer_list<QVariant> binds = {});
    qint64 lastInsertId() const;
    sqlite3 *handle() const { return m_db; }
    [[noreturn]] void fail(int code) const;

private:
    sqlite3 *m_db = nullptr;
};

// A prepared statement; values bind from 1 in order. Strings travel as UTF-8.
class SqliteStatement {
public:
    SqliteStatement(SqliteDb &db, sqlite3_stmt *stmt) : m_db(&db), m_stmt(stmt) {}
    SqliteStatement(SqliteStatement &&other) noexcept;
    SqliteStatement(const SqliteStatement &) = delete;
    ~SqliteStatement();

    SqliteStatement &bind(int index, const QVariant &value);
    SqliteStatement &bindAll(std::initializer_list<QVariant> values);
    // True while a row is there to read.
    bool step();
    void run() { step(); reset(); }
    void reset();
    qint64 integer(int column) const;
    QString text(int column) const;
    bool isNull(int column) const;

private:
    SqliteDb *m_db;
    sqlite3_stmt *m_stmt;
};
