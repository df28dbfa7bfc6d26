/*
 * Tries the person's key, then the library's, matching addresses through sameServer so case or
 * trailing slashes don't matter.
 */
#include "key_choice.h"

#include "effective_service.h"

QString keyForServer(const QString &server, const QString &configuredServer, const QString &libraryKey,
                     const QString &personKey)
{
    if (!personKey.isEmpty())
        return personKey;
    if (!libraryKey.isEmpty() && sameServer(server, configuredServer))
        return libraryKey;
    return {};
}
