#pragma once
#include "platform/connectivity.h"

// Reachability from QNetworkInformation. Without a backend, or with "unknown", the machine counts as online.
// The backend loads on first use: loading it asks the system's network service, which start-up need not wait for.
class NetworkConnectivity : public Connectivity {
    Q_OBJECT
public:
    explicit NetworkConnectivity(QObject *parent = nullptr);
    bool isOnline() const override;

protected:
    void connectNotify(const QMetaMethod &signal) override;

private:
    void loadBackendOnce();

    bool m_backendTried = false;
};
