#pragma once
#include <QCoroTask>
#include <QString>
#include <optional>

// The operating system's credential store (Secret Service on Linux, Keychain on macOS).
// Failures are logged once per call with the store's reason and never carry the secret.
class CredentialStore {
public:
    explicit CredentialStore(QString service) : m_service(std::move(service)) {}
    const QString &service() const { return m_service; }

    // Nothing when the entry is absent or the store cannot be reached.
    QCoro::Task<std::optional<QString>> read(QString key) const;
    QCoro::Task<bool> write(QString key, QString value) const;
    QCoro::Task<bool> remove(QString key) const;

private:
    QString m_service;
};
