#include "core/http_server.h"
#include "core/route_modules.h"
#include "standin_paths.h"

#include <QFile>

// The maker's content server: the prompt-library documents, served from the app's bundled copies.
// Faults of its own, besides the generic ones:
//   "truncate"  the body ends halfway through its declared Content-Length
//   "cutoff"    a chunked body that stops halfway without its final chunk
//   "drip"      the whole body, sent slowly in small pieces
//   "badutf8"   the document with a byte that is not UTF-8 in its first string
namespace {

QString assetFor(const QString &path)
{
    static const QMap<QString, QString> documents{
        {QStringLiteral("/web/Data/rensko_ar.json"), QStringLiteral("rensko_ar.json")},
        {QStringLiteral("/web/Data/rensko.json"), QStringLiteral("rensko.json")},
        {QStringLiteral("/web/Data/rensko_tr.json"), QStringLiteral("rensko_tr.json")},
        {QStringLiteral("/web/Data/rensko_gn.json"), QStringLiteral("rensko_tw.json")},
    };
    const QString name = documents.value(path);
    return name.isEmpty() ? QString() : QStringLiteral(TOLVIK_SOURCE_ASSETS "/data/") + name;
}

QList<QByteArray> pieces(const QByteArray &body, qsizetype size)
{
    QList<QByteArray> out;
    for (qsizetype at = 0; at < body.size(); at += size)
        out << body.mid(at, size);
    return out;
}

void serveDocument(const HttpServer &server, const HttpRequest &request, HttpResponder &out)
{
    const QString file = assetFor(request.path);
    QFile document(file);
    if (file.isEmpty() || !document.open(QIODevice::ReadOnly)) {
        out.send(404, "text/plain", "not found\n");
        return;
    }
    const QByteArray body = document.readAll();
    const QByteArray type = "application/json";
    if (request.fault == QLatin1String("truncate")) {
        out.sendTruncated(200, type, body.left(body.size() / 2), body.size());
    } else if (request.fault == QLatin1String("cutoff")) {
        out.stream(200, type, pieces(body, 4096), 10, true);
    } else if (request.fault == QLatin1String("badutf8")) {
        out.send(200, type, QByteArray(body).insert(body.indexOf('"') + 1, '\xff'));
    } else if (request.fault == QLatin1String("drip")) {
        const bool demo = server.profile() == QLatin1String("demo");
        out.stream(200, type, pieces(body, demo ? 512 : 8192), demo ? 100 : 20);
    } else {
        out.send(200, type, body);
    }
}

} // namespace

static RouteModule content("content", [](HttpServer &server) {
    server.addRoute({"GET", QStringLiteral("/web/Data/"), [&server](const HttpRequest &request, HttpResponder &out) {
                         serveDocument(server, request, out);
                     }});
});
