// The OpenAI-compatible model list, GET /v1/models, so Settings can offer the models to pick from.
// It asks for no key, as local model servers do. The server's own faults (status:NNN, drop, hang,
// delay:MS, nonjson, garbage) apply to this path like to any other.
#include "core/http_server.h"
#include "core/route_modules.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

const char *const models[] = {"gpt-3.5-turbo", "gpt-4o-mini", "standin-large", "whisper-1", "standin-whisper"};

void listModels(HttpResponder &out)
{
    QJsonArray data;
    for (const char *id : models)
        data.append(QJsonObject{{QStringLiteral("id"), QLatin1String(id)},
                                {QStringLiteral("object"), QStringLiteral("model")},
                                {QStringLiteral("created"), 1700000000},
                                {QStringLiteral("owned_by"), QStringLiteral("stand-in")}});
    out.sendJson(200, QJsonObject{{QStringLiteral("object"), QStringLiteral("list")}, {QStringLiteral("data"), data}});
}

} // namespace

static RouteModule openaiModels("openai-models", [](HttpServer &server) {
    server.addRoute({"GET", QStringLiteral("/v1/models"), [](const HttpRequest &, HttpResponder &out) { listModels(out); }});
});
