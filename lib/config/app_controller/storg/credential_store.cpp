/*
 * Wraps QtKeychain jobs as coroutines that read, write and remove one secret by key. All three go
 * through run(), which reports the start and end of each job to a shared watch. The watch signals
 * once if jobs keep the store busy for too long. Failures are logged with the key's name, not its
 * value, and returned as an empty result or false.
 */
#include "credential_store.h"

#include <QCoroSignal>
#include <QDebug>
#include <qt6keychain/keychain.h>

namespace {

template <typename Job> QCoro::Task<QKeychain::Error> run(Job *job, CredentialStoreWaitWatch *watch)
{
    // The caller owns the job and still needs its error and text after it finishes, so it must not
    // delete itself.
    job->setAutoDelete(false);
    watch->jobStarted();
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    watch->jobEnded();
    co_return job->error();
}

void logFailure(const char *what, const QString &key, QKeychain::Job &job)
{
    qWarning().noquote() << "credential store:" << what << key << "failed:" << job.errorString();
}

} // namespace

CredentialStoreWaitWatch::CredentialStoreWaitWatch()
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(waitMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_told = true;
        emit waiting();
    });
}

void CredentialStoreWaitWatch::jobStarted()
{
    ++m_running;
    // An active timer is left alone, so the wait counts from the first of several overlapping
    // jobs.
    if (!m_told && !m_timer.isActive())
        m_timer.start();
}

void CredentialStoreWaitWatch::jobEnded()
{
    // With two jobs running, the first to end takes the count from 2 to 1 and the timer goes on;
    // only the last stops it.
    if (--m_running == 0)
        m_timer.stop();
}

QCoro::Task<std::optional<QString>> CredentialStore::read(QString key) const
{
    std::unique_ptr<QKeychain::ReadPasswordJob> job(new QKeychain::ReadPasswordJob(m_service));
    job->setKey(key);
    const auto error = co_await run(job.get(), m_watch.get());
    if (error == QKeychain::NoError)
        co_return job->textData();
    // A missing entry is normal before any key is saved, so it is not logged.
    if (error != QKeychain::EntryNotFound)
        logFailure("reading", key, *job);
    co_return std::nullopt;
}

QCoro::Task<bool> CredentialStore::write(QString key, QString value) const
{
    std::unique_ptr<QKeychain::WritePasswordJob> job(new QKeychain::WritePasswordJob(m_service));
    job->setKey(key);
    job->setTextData(value);
    const auto error = co_await run(job.get(), m_watch.get());
    if (error != QKeychain::NoError)
        logFailure("writing", key, *job);
    co_return error == QKeychain::NoError;
}

QCoro::Task<bool> CredentialStore::remove(QString key) const
{
    std::unique_ptr<QKeychain::DeletePasswordJob> job(new QKeychain::DeletePasswordJob(m_service));
    job->setKey(key);
    const auto error = co_await run(job.get(), m_watch.get());
    if (error != QKeychain::NoError && error != QKeychain::EntryNotFound)
        logFailure("removing", key, *job);
    // Removing an entry that does not exist counts as success, since the key is gone either way.
    co_return error == QKeychain::NoError || error == QKeychain::EntryNotFound;
}
