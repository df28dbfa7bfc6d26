#pragma once
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

// Whether requests may go to the address: http or https only.
bool isHttpAddress(const QUrl &url);

// The one way a request to a service is made: to an http(s) address only, carrying the key for this
// request alone. Throws std::invalid_argument with `refusal` when the address is not http(s).
QNetworkRequest serviceRequest(const QUrl &url, const QString &key, const char *refusal);
