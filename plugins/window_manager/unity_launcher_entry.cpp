/*
 * Broadcasts the app's progress as a LauncherEntry Update signal on the session bus, and sends
 * nothing without a desktop file name or a bus connection.
 */
#include "unity_launcher_entry.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QVariantMap>

void publishLauncherProgress(double progress)
{
    const QString desktopFile = QGuiApplication::desktopFileName();
    if (desktopFile.isEmpty())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(
        QStringLiteral("/com/canonical/unity/launcherentry/%1").arg(qHash(desktopFile)),
        QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
    // A negative progress is clamped to 0.0 and marked not visible, while 1.5 is sent as 1.0 and
    // visible.
    const QVariantMap properties{{QStringLiteral("progress"), qBound(0.0, progress, 1.0)},
                                 {QStringLiteral("progress-visible"), progress >= 0}};
    signal << QStringLiteral("application://%1.desktop").arg(desktopFile) << properties;
    bus.send(signal);
}
