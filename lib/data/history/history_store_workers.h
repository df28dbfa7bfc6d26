#pragma once
#include "history_database.h"

#include <QFuture>
#include <QObject>
#include <QTimer>
#include <deque>
#include <optional>

// Lives on the writer thread: the only connection that writes. Steps that fail (a full disk) stay
// queued in order and are tried again, so nothing already stored is touched and nothing is skipped.
class HistoryWriter : public QObject {
    Q_OBJECT
public:
    explicit HistoryWriter(QString path);
    void setBeforeCommit(std::function<void()> hook) { m_beforeCommit = std::move(hook); }
    void open();
    void save(const HistoryChange &change);
    // Runs a write of the panel's (rename, delete); false when it failed.
    bool run(const std::function<void(HistoryDatabase &)> &job);
    void drain();
    // Set once the first open was tried; the reader waits for it.
    QFuture<void> opened() const { return m_openedFuture; }

signals:
    void damagedReplaced(const QString &keptAs);
    void saveFailed(bool diskFull, const QString &reason);
    void saveResumed();
    void changed();

private:
    bool ensureOpen();
    void failed(const SqliteError &error);

    QString m_path;
    std::function<void()> m_beforeCommit;
    std::optional<HistoryDatabase> m_db;
    std::deque<HistoryChange> m_pending;
    QTimer *m_retry = nullptr;
    bool m_failing = false;
    QPromise<void> m_openedPromise;
    QFuture<void> m_openedFuture = m_openedPromise.future();
    bool m_openTried = false;
};

// Lives on the reader thread: searches and loads on a read-only connection.
class HistoryReader : public QObject {
    Q_OBJECT
public:
    HistoryReader(QString path, QFuture<void> writerOpened) : m_path(std::move(path)), m_writerOpened(writerOpened) {}
    // The connection, opened after the writer has made the file; nullptr when there is none.
    HistoryDatabase *db();

private:
    QString m_path;
    QFuture<void> m_writerOpened;
    std::optional<HistoryDatabase> m_db;
};
