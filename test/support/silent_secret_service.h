#pragma once
#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QProcess>

// A session bus of its own on which the Secret Service's name is taken by something that never answers:
// every credential-store job waits, as it does while the system asks for a locked keyring's password.
// Construct it before the process's first credential-store job: it points DBUS_SESSION_BUS_ADDRESS at
// its bus, which the store's library reads once.
class SilentSecretService : public QDBusVirtualObject {
public:
    SilentSecretService();
    ~SilentSecretService() override;
    bool isRunning() const { return m_running; }
    // The calls received and left unanswered.
    int heldCalls() const { return m_held; }

    QString introspect(const QString &path) const override;
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;

private:
    QProcess m_bus;
    QString m_connectionName = QStringLiteral("tolvik-silent-secrets");
    bool m_running = false;
    int m_held = 0;
};
