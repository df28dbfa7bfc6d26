#pragma once
#include "history_types.h"

#include <QCoroTask>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <functional>
#include <memory>
#include <optional>

class HistoryWriter;
class HistoryReader;

// The app's conversations file. Writes go, in order, to a thread of their own with its own connection;
// reads run on another thread with a read-only connection. Nothing here blocks the caller's thread.
class HistoryStore : public QObject {
    Q_OBJECT
public:
    explicit HistoryStore(QString path, QObject *parent = nullptr);
    // Commits what is still queued, then stops both threads.
    ~HistoryStore() override;

    QString path() const { return m_path; }
    // Test-only: runs in every write transaction just before it commits (a slow disk). Set before open.
    void setBeforeCommit(std::function<void()> hook);
    // Opens the file on the writer thread; calls before it are queued.
    void open();
    bool isOpened() const { return m_opened; }

    // Queues one closed step of a conversation; committed in its own transaction.
    void save(HistoryChange change);
    QCoro::Task<QList<ConversationSummary>> list(HistoryAssistant assistant);
    QCoro::Task<QList<ConversationSummary>> search(HistoryAssistant assistant, QString typed);
    // Snippets for rows a search listed without one, by their matching message.
    QFuture<QHash<qint64, QString>> snippets(const QString &typed, const QList<qint64> &matches);
    QCoro::Task<std::optional<StoredConversation>> load(qint64 id);
    QCoro::Task<bool> rename(qint64 id, QString title);
    QCoro::Task<bool> remove(qint64 id);
    QCoro::Task<bool> removeAll(HistoryAssistant assistant);
    // Resolves once every write queued before it has been tried.
    QCoro::Task<> settled();

signals:
    // The file was unreadable: it was kept aside as keptAs and a fresh one started.
    void damagedReplaced(const QString &keptAs);
    // Saving stopped (diskFull tells the disk is full; reason is the file's own words). Said once until
    // saving works again.
    void saveFailed(bool diskFull, const QString &reason);
    // Saving works again after a failure; nothing queued meanwhile was lost.
    void saveResumed();
    // A write landed: lists may have changed.
    void changed();

private:
    template <typename T> QFuture<T> runOn(QObject *worker, std::function<T()> job);
    template <typename T> QFuture<T> onWriter(std::function<T()> job);
    template <typename T> QFuture<T> onReader(std::function<T()> job);

    QString m_path;
    QThread m_writerThread;
    QThread m_readerThread;
    HistoryWriter *m_writer;
    HistoryReader *m_reader;
    bool m_opened = false;
};
