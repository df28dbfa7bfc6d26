/*
 * Writes the key as UTF-8 bytes into the request's raw header.
 */
#include "bearer_key.h"

void setBearerKey(QNetworkRequest &request, const QString &key)
{
    if (!key.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + key.toUtf8());
}
