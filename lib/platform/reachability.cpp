/*
 * Decides whether a request may go out, letting loopback addresses pass while offline.
 */
#include "reachability.h"

#include "connectivity.h"

#include <QHostAddress>

bool Reachability::isLoopback(const QUrl &url)
{
    const QString host = url.host().toLower();
    // The leading dot keeps a name such as "mylocalhost" from matching.
    if (host == QLatin1String("localhost") || host.endsWith(QLatin1String(".localhost")))
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool Reachability::mayReach(const Connectivity *connectivity, const QUrl &url)
{
    return !connectivity || connectivity->isOnline() || isLoopback(url);
}
