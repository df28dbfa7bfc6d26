#pragma once
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>

// Tells when a credential-store job has gone unanswered so long that the system is probably asking
// for the keyring's password (a locked collection); told once. An unlocked store answers in milliseconds.
class CredentialStoreWaitWatch : public QObject {
    Q_OBJECT
public:
    static constexpr int waitMs = 1500;
    CredentialStoreWaitWatch();
    void jobStarted();
    void jobEnded();

signals:
    void waiting();

private:
    QTimer m_timer;
    int m_running = 0;
    bool m_told = false;
};

// The operating system's credential store (Secret Service on Linux, Keychain on macOS).
// Failures are logged once per call with the store's reason and never carry the secret.
// Copies share one wait watch.
class CredentialStore {
public:
    explicit CredentialStore(QString service)
        : m_service(std::move(service)), m_watch(std::make_shared<CredentialStoreWaitWatch>())
    {
    }
    const QString &service() const { return m_service; }
    CredentialStoreWaitWatch &waitWatch() const { return *m_watch; }

    // Nothing when the entry is absent or the store cannot be reached.
    QCoro::Task<std::optional<QString>> read(QString key) const;
    QCoro::Task<bool> write(QString key, QString value) const;
    QCoro::Task<bool> remove(QString key) const;

private:
    QString m_service;
    std::shared_ptr<CredentialStoreWaitWatch> m_watch;
};
