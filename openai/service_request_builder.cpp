/*
 * Checks the scheme before the request exists, so a refused address throws before the key is put
 * on anything.
 */
#include "service_request_builder.h"

#include "bearer_key.h"

#include <stdexcept>

bool isHttpAddress(const QUrl &url)
{
    return url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
}

QNetworkRequest serviceRequest(const QUrl &url, const QString &key, const char *refusal)
{
    if (!isHttpAddress(url))
        throw std::invalid_argument(refusal);
    QNetworkRequest request(url);
    setBearerKey(request, key);
    return request;
}
