#pragma once
#include <QString>

// Which key a request to `server` carries. The person's own key goes wherever they send it; the
// prompt library's key only to the configured server, never to an address the person typed (a
// loopback server included); otherwise no key at all.
QString keyForServer(const QString &server, const QString &configuredServer, const QString &libraryKey,
                     const QString &personKey);
