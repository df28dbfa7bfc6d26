#pragma once
#include "platform/connectivity.h"

// Reachability from QNetworkInformation. Without a backend, or with "unknown", the machine counts as online.
class NetworkConnectivity : public Connectivity {
    Q_OBJECT
public:
    explicit NetworkConnectivity(QObject *parent = nullptr);
    bool isOnline() const override;
};
