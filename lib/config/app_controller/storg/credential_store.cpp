/*
 * Wraps keychain jobs in coroutines: each operation prepares a job, lets run() start it and wait
 * for its finished signal, then turns the error code into a result. Failures are logged with the
 * entry's name and the store's error text, while a missing entry is an ordinary outcome for
 * reading and removing.
 */
#include "credential_store.h"

#include <QCoroSignal>
#include <QDebug>
#include <qt6keychain/keychain.h>

namespace {

template <typename Job> QCoro::Task<QKeychain::Error> run(Job *job)
{
    // A job deletes itself after finishing by default, but here the caller's unique_ptr owns it
    // and still reads its result afterwards.
    job->setAutoDelete(false);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    co_return job->error();
}

void logFailure(const char *what, const QString &key, QKeychain::Job &job)
{
    qWarning().noquote() << "credential store:" << what << key << "failed:" << job.errorString();
}

} // namespace

QCoro::Task<std::optional<QString>> CredentialStore::read(QString key) const
{
    // The service name is used only before the wait, so the coroutine does not need this object
    // afterwards.
    std::unique_ptr<QKeychain::ReadPasswordJob> job(new QKeychain::ReadPasswordJob(m_service));
    job->setKey(key);
    const auto error = co_await run(job.get());
    if (error == QKeychain::NoError)
        co_return job->textData();
    if (error != QKeychain::EntryNotFound)
        logFailure("reading", key, *job);
    co_return std::nullopt;
}

QCoro::Task<bool> CredentialStore::write(QString key, QString value) const
{
    std::unique_ptr<QKeychain::WritePasswordJob> job(new QKeychain::WritePasswordJob(m_service));
    job->setKey(key);
    job->setTextData(value);
    const auto error = co_await run(job.get());
    if (error != QKeychain::NoError)
        logFailure("writing", key, *job);
    co_return error == QKeychain::NoError;
}

QCoro::Task<bool> CredentialStore::remove(QString key) const
{
    std::unique_ptr<QKeychain::DeletePasswordJob> job(new QKeychain::DeletePasswordJob(m_service));
    job->setKey(key);
    const auto error = co_await run(job.get());
    if (error != QKeychain::NoError && error != QKeychain::EntryNotFound)
        logFailure("removing", key, *job);
    // An entry that was already absent leaves the wanted state, so it counts as removed.
    co_return error == QKeychain::NoError || error == QKeychain::EntryNotFound;
}
