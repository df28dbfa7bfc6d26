#pragma once
#include <QNetworkRequest>
#include <QString>

// The one way a request carries a key: "Authorization: Bearer <key>". Without a key the request has no
// Authorization header at all, never an empty "Bearer ".
void setBearerKey(QNetworkRequest &request, const QString &key);
