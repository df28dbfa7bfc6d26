/*
 * Hands each call over to one of two worker objects as a queued call, so database work runs in the
 * event loop of the worker's thread. Saves and jobs first go through open(), which starts both
 * threads on first use. Jobs with a result pass through runOn: the worker thread fills a promise
 * and the caller awaits its future. Writes share one event loop and so keep their order; a read
 * runs in the other and can overtake a write that is still queued.
 */
#include "history_store.h"

#include "history_store_workers.h"

#include <QCoroFuture>
#include <QPromise>

// The workers get no parent because moveToThread refuses an object that has one. m_writer is
// declared before m_reader, so its opened() future exists when the reader is built.
HistoryStore::HistoryStore(QString path, QObject *parent)
    : QObject(parent), m_path(std::move(path)), m_writer(new HistoryWriter(m_path)),
      m_reader(new HistoryReader(m_path, m_writer->opened()))
{
    m_writerThread.setObjectName(QStringLiteral("history writer"));
    m_readerThread.setObjectName(QStringLiteral("history reader"));
    m_writer->moveToThread(&m_writerThread);
    m_reader->moveToThread(&m_readerThread);
    connect(&m_writerThread, &QThread::finished, m_writer, &QObject::deleteLater);
    connect(&m_readerThread, &QThread::finished, m_reader, &QObject::deleteLater);
    connect(m_writer, &HistoryWriter::damagedReplaced, this, &HistoryStore::damagedReplaced);
    connect(m_writer, &HistoryWriter::saveFailed, this, &HistoryStore::saveFailed);
    connect(m_writer, &HistoryWriter::saveResumed, this, &HistoryStore::saveResumed);
    connect(m_writer, &HistoryWriter::changed, this, &HistoryStore::changed);
}

HistoryStore::~HistoryStore()
{
    if (m_opened) {
        QMetaObject::invokeMethod(m_writer, [w = m_writer] { w->drain(); }, Qt::QueuedConnection);
        m_writerThread.quit();
        m_readerThread.quit();
        // A QThread must not be destroyed while it runs, so this blocks until both have ended, a
        // commit in progress included.
        m_writerThread.wait();
        m_readerThread.wait();
    } else {
        // Threads that never started emit no finished signal, so the deleteLater connections would
        // not free the workers.
        delete m_writer;
        delete m_reader;
    }
}

void HistoryStore::setBeforeCommit(std::function<void()> hook)
{
    // Ignored after open(), since the writer thread may by then be reading the hook.
    if (!m_opened)
        m_writer->setBeforeCommit(std::move(hook));
}

void HistoryStore::open()
{
    if (m_opened)
        return;
    m_opened = true;
    m_writerThread.start();
    m_readerThread.start();
    // Posted before the caller posts its own work, so the writer tries the file ahead of the first
    // save or job.
    QMetaObject::invokeMethod(m_writer, [w = m_writer] { w->open(); }, Qt::QueuedConnection);
}

void HistoryStore::save(HistoryChange change)
{
    open();
    QMetaObject::invokeMethod(
        m_writer, [w = m_writer, change = std::move(change)] { w->save(change); }, Qt::QueuedConnection);
}

// Nothing here catches an exception from the job, so a job has to deal with SqliteError itself,
// either in its lambda or through HistoryWriter::run.
template <typename T> QFuture<T> HistoryStore::runOn(QObject *worker, std::function<T()> job)
{
    open();
    // QPromise can be moved but not copied; shared ownership keeps the lambda copyable.
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    QFuture<T> future = promise->future();
    QMetaObject::invokeMethod(
        worker,
        [promise, job = std::move(job)] {
            promise->addResult(job());
            promise->finish();
        },
        Qt::QueuedConnection);
    return future;
}

template <typename T> QFuture<T> HistoryStore::onWriter(std::function<T()> job)
{
    return runOn<T>(m_writer, std::move(job));
}

template <typename T> QFuture<T> HistoryStore::onReader(std::function<T()> job)
{
    return runOn<T>(m_reader, std::move(job));
}

QCoro::Task<QList<ConversationSummary>> HistoryStore::list(HistoryAssistant assistant)
{
    co_return co_await onReader<QList<ConversationSummary>>([reader = m_reader, assistant] {
        // Asked for inside the job because db() may wait for the writer and the connection belongs
        // to the reader thread. No connection and a refused query both end as an empty list.
        HistoryDatabase *db = reader->db();
        try {
            return db ? db->list(assistant) : QList<ConversationSummary>{};
        } catch (const SqliteError &) {
            return QList<ConversationSummary>{};
        }
    });
}

QCoro::Task<QList<ConversationSummary>> HistoryStore::search(HistoryAssistant assistant, QString typed)
{
    co_return co_await onReader<QList<ConversationSummary>>([reader = m_reader, assistant, typed] {
        HistoryDatabase *db = reader->db();
        try {
            // The default limits apply: the newest 200 matching messages, with snippets on the
            // first 30 rows.
            return db ? db->search(assistant, typed) : QList<ConversationSummary>{};
        } catch (const SqliteError &) {
            return QList<ConversationSummary>{};
        }
    });
}

// Not a coroutine: both arguments are copied into the lambda before this returns, so references
// are enough.
QFuture<QHash<qint64, QString>> HistoryStore::snippets(const QString &typed, const QList<qint64> &matches)
{
    return onReader<QHash<qint64, QString>>([reader = m_reader, typed, matches] {
        HistoryDatabase *db = reader->db();
        try {
            return db ? db->snippets(typed, matches) : QHash<qint64, QString>{};
        } catch (const SqliteError &) {
            return QHash<qint64, QString>{};
        }
    });
}

QCoro::Task<std::optional<StoredConversation>> HistoryStore::load(qint64 id)
{
    co_return co_await onReader<std::optional<StoredConversation>>([reader = m_reader, id] {
        HistoryDatabase *db = reader->db();
        try {
            return db ? db->load(id) : std::nullopt;
        } catch (const SqliteError &) {
            return std::optional<StoredConversation>{};
        }
    });
}

QCoro::Task<bool> HistoryStore::rename(qint64 id, QString title)
{
    // run() calls its job before returning, so the inner lambda can refer to the copies held by
    // the outer one.
    co_return co_await onWriter<bool>(
        [w = m_writer, id, title] { return w->run([&](HistoryDatabase &db) { db.rename(id, title); }); });
}

QCoro::Task<bool> HistoryStore::remove(qint64 id)
{
    co_return co_await onWriter<bool>([w = m_writer, id] { return w->run([&](HistoryDatabase &db) { db.remove(id); }); });
}

QCoro::Task<bool> HistoryStore::removeAll(HistoryAssistant assistant)
{
    co_return co_await onWriter<bool>(
        [w = m_writer, assistant] { return w->run([&](HistoryDatabase &db) { db.removeAll(assistant); }); });
}

QCoro::Task<> HistoryStore::settled()
{
    // Also resolves when the drain fails and changes stay queued; the returned true only gives
    // runOn a value to deliver.
    co_await onWriter<bool>([w = m_writer] {
        w->drain();
        return true;
    });
}
