/*
 * Each worker keeps one connection, opened on first need. Saves enter m_pending and drain()
 * commits them from the front; a failure leaves the rest queued and arms a timer that drains
 * again. run() bypasses the queue, after a drain. The reader waits for the writer's first try at
 * opening.
 */
#include "history_store_workers.h"

#include <QDebug>

namespace {
constexpr int retryMs = 3000;
}

HistoryWriter::HistoryWriter(QString path) : m_path(std::move(path))
{
    m_openedPromise.start();
}

void HistoryWriter::open()
{
    ensureOpen();
}

bool HistoryWriter::ensureOpen()
{
    if (m_db)
        return true;
    try {
        QString keptAs;
        m_db = HistoryDatabase::open(m_path, &keptAs);
        m_db->setBeforeCommit(m_beforeCommit);
        if (!keptAs.isEmpty()) {
            qWarning().noquote() << "history: the conversations file was unreadable; kept aside as" << keptAs;
            emit damagedReplaced(keptAs);
        }
    } catch (const SqliteError &error) {
        m_db.reset();
        failed(error);
    }
    // Finished after a failed try too, or the reader would wait on; the flag keeps a retry from
    // finishing the promise twice.
    if (!m_openTried) {
        m_openTried = true;
        m_openedPromise.finish();
    }
    return m_db.has_value();
}

void HistoryWriter::failed(const SqliteError &error)
{
    qWarning().noquote() << "history: saving failed:" << error.what();
    if (!m_failing) {
        m_failing = true;
        emit saveFailed(error.isFull(), QString::fromUtf8(error.what()));
    }
    if (!m_retry) {
        m_retry = new QTimer(this);
        m_retry->setSingleShot(true);
        m_retry->setInterval(retryMs);
        connect(m_retry, &QTimer::timeout, this, &HistoryWriter::drain);
    }
    // Restarts a timer already running, so the delay counts from the latest failure.
    m_retry->start();
}

void HistoryWriter::save(const HistoryChange &change)
{
    m_pending.push_back(change);
    drain();
}

void HistoryWriter::drain()
{
    if (!ensureOpen())
        return;
    bool wrote = false;
    while (!m_pending.empty()) {
        try {
            m_db->apply(m_pending.front());
        } catch (const SqliteError &error) {
            failed(error);
            break;
        }
        // Removed only once apply() has returned. With three changes queued and the second
        // refused, one is committed, two stay in order, and changed() is emitted without
        // saveResumed().
        m_pending.pop_front();
        wrote = true;
    }
    if (wrote && m_pending.empty() && m_failing) {
        m_failing = false;
        qInfo().noquote() << "history: saving works again";
        emit saveResumed();
    }
    if (wrote)
        emit changed();
}

bool HistoryWriter::run(const std::function<void(HistoryDatabase &)> &job)
{
    // A job that fails is not queued for a retry, unlike a save; the caller gets false.
    drain();
    if (!m_db)
        return false;
    try {
        job(*m_db);
    } catch (const SqliteError &error) {
        qWarning().noquote() << "history: a change was refused:" << error.what();
        return false;
    }
    emit changed();
    return true;
}

HistoryDatabase *HistoryReader::db()
{
    if (m_db)
        return &*m_db;
    m_writerOpened.waitForFinished();
    try {
        m_db = HistoryDatabase::openReader(m_path);
        // Needs the conversations table, so a file without it is dropped here and the next call
        // tries again.
        m_db->db().scalar("SELECT count(*) FROM conversations");
    } catch (const SqliteError &error) {
        qWarning().noquote() << "history: the conversations file cannot be read:" << error.what();
        m_db.reset();
    }
    return m_db ? &*m_db : nullptr;
}
