/*
 * Starts a dbus-daemon, reads the address it prints and takes the secrets name there; calls then
 * reach handleMessage, which counts them and sends no reply.
 */
#include "silent_secret_service.h"

#include <QDBusMessage>

SilentSecretService::SilentSecretService()
{
    m_bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                 QStringLiteral("--print-address=1")});
    // With no address within ten seconds, m_running stays false and the environment keeps its bus
    // address.
    if (!m_bus.waitForReadyRead(10000))
        return;
    const QByteArray address = m_bus.readLine().trimmed();
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    QDBusConnection connection = QDBusConnection::connectToBus(QString::fromUtf8(address), m_connectionName);
    // SubPath also routes calls for any object path below the root to handleMessage.
    m_running = connection.isConnected() && connection.registerService(QStringLiteral("org.freedesktop.secrets"))
                && connection.registerVirtualObject(QStringLiteral("/"), this,
                                                    QDBusConnection::VirtualObjectRegisterOption::SubPath);
}

SilentSecretService::~SilentSecretService()
{
    QDBusConnection::disconnectFromBus(m_connectionName);
    m_bus.kill();
    m_bus.waitForFinished();
}

QString SilentSecretService::introspect(const QString &) const
{
    return {};
}

bool SilentSecretService::handleMessage(const QDBusMessage &, const QDBusConnection &)
{
    // Handled, and never answered.
    ++m_held;
    // False would make Qt send an error reply, ending the caller's wait.
    return true;
}
