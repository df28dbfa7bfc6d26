#pragma once
#include <QUrl>

class Connectivity;

// Whether a request may go out. The desktop's network state speaks for the network only: this
// machine (127.0.0.0/8, ::1, "localhost" and its subdomains) is reachable whatever it says.
namespace Reachability {
bool isLoopback(const QUrl &url);
bool mayReach(const Connectivity *connectivity, const QUrl &url);
} // namespace Reachability
