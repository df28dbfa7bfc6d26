/*
 * Answers GET /health with a fixed "ok" and the server's profile, so a caller can tell which mode
 * is running.
 */
#include "core/http_server.h"
#include "core/route_modules.h"

#include <QJsonObject>

static RouteModule health("health", [](HttpServer &server) {
    server.addRoute({"GET", QStringLiteral("/health"), [&server](const HttpRequest &, HttpResponder &out) {
                         out.sendJson(200, QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")},
                                                       {QStringLiteral("profile"), server.profile()}});
                     }});
});
