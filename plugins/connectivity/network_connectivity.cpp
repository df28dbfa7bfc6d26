/*
 * Answers online queries and passes reachability changes on as onlineChanged, loading the network
 * backend at the first query or the first connection to that signal.
 */
#include "network_connectivity.h"

#include <QMetaMethod>
#include <QNetworkInformation>

NetworkConnectivity::NetworkConnectivity(QObject *parent) : Connectivity(parent) {}

bool NetworkConnectivity::isOnline() const
{
    const_cast<NetworkConnectivity *>(this)->loadBackendOnce();
    auto *info = QNetworkInformation::instance();
    return !info || info->reachability() != QNetworkInformation::Reachability::Disconnected;
}

void NetworkConnectivity::connectNotify(const QMetaMethod &signal)
{
    if (signal == QMetaMethod::fromSignal(&Connectivity::onlineChanged))
        loadBackendOnce();
}

void NetworkConnectivity::loadBackendOnce()
{
    // The flag is set before the load, so a failed load is not retried and the handler below is
    // connected at most once.
    if (std::exchange(m_backendTried, true) || !QNetworkInformation::loadDefaultBackend())
        return;
    connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this,
            [this] { emit onlineChanged(isOnline()); });
}
