#include "network_connectivity.h"

#include <QNetworkInformation>

NetworkConnectivity::NetworkConnectivity(QObject *parent) : Connectivity(parent)
{
    if (!QNetworkInformation::loadDefaultBackend())
        return;
    connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this,
            [this] { emit onlineChanged(isOnline()); });
}

bool NetworkConnectivity::isOnline() const
{
    auto *info = QNetworkInformation::instance();
    return !info || info->reachability() != QNetworkInformation::Reachability::Disconnected;
}
