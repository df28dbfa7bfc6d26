// SpeechGen text-to-speech: a multipart form (token, email, voice, text, format, in that order) posted to
// "/index.php?r=api/text"; the reply names a "file" on this server that serves a short real MP3.
// Faults: "refuse" (status -1 with an error text), "nofile" (no "file" key), "badfile" (a file address
// that does not exist).
#include "core/http_server.h"
#include "core/route_modules.h"
#include "routes/multipart_form.h"
#include "standin_paths.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTimer>

namespace {

// Checks a posted form, answers with JSON that names an audio address, and serves one and the same
// recording at each address handed out. Both routes share one SpeechService: speak takes the next
// id and puts it in issued, and serveAudio answers only for ids it finds there. So an address
// works only after a successful speak call in the same run. If the sample cannot be read, speak
// still succeeds but each download gets a 404.
struct SpeechService {
    QByteArray sample;
    QSet<QString> issued;
    int nextId = 1;
};

// The speech service writes its JSON the PHP way, with every "/" escaped.
void sendPhpJson(HttpResponder &out, const QJsonObject &reply)
{
    // In compact JSON a "/" can only stand inside a string, where "\/" means the same character,
    // so replacing all of them keeps the body valid.
    QByteArray body = QJsonDocument(reply).toJson(QJsonDocument::Compact);
    body.replace("/", "\\/");
    out.send(200, "text/html; charset=UTF-8", body);
}

QJsonObject refusal(const QString &error)
{
    // A refusal still goes out with HTTP status 200, so a client learns of it only from the -1 in
    // the body.
    return QJsonObject{{QStringLiteral("status"), -1}, {QStringLiteral("error"), error}};
}

void speak(const HttpServer &server, SpeechService &service, const HttpRequest &request, HttpResponder &out)
{
    if (request.query.queryItemValue(QStringLiteral("r")) != QLatin1String("api/text")) {
        sendPhpJson(out, refusal(QStringLiteral("Unknown method")));
        return;
    }
    const QList<FormPart> parts = parseMultipartForm(request.header("content-type"), request.body);
    QStringList names;
    for (const FormPart &part : parts)
        names << part.name;
    const QStringList expected{QStringLiteral("token"), QStringLiteral("email"), QStringLiteral("voice"),
                               QStringLiteral("text"), QStringLiteral("format")};
    // Comparing whole lists refuses a missing, extra, repeated or reordered field. It also
    // guarantees five parts, which the fixed indexes below rely on.
    if (names != expected) {
        sendPhpJson(out, refusal(QStringLiteral("Expected the fields token, email, voice, text, format")));
        return;
    }
    if (parts.at(0).body.isEmpty() || parts.at(1).body.isEmpty()) {
        sendPhpJson(out, refusal(QStringLiteral("Invalid token or email")));
        return;
    }
    if (parts.at(3).body.trimmed().isEmpty()) {
        sendPhpJson(out, refusal(QStringLiteral("Empty text")));
        return;
    }
    // Placed after the form checks, so a bad form gets its own error first, and before nextId
    // moves, so a refusal uses up no id.
    if (request.fault == QLatin1String("refuse")) {
        sendPhpJson(out, refusal(QStringLiteral("Not enough symbols on the balance")));
        return;
    }
    const QString id = QString::number(service.nextId++);
    QJsonObject reply{{QStringLiteral("id"), id},
                      {QStringLiteral("status"), 1},
                      {QStringLiteral("format"), QStringLiteral("mp3")},
                      {QStringLiteral("error"), QString()},
                      {QStringLiteral("parts"), 1},
                      {QStringLiteral("parts_done"), 1},
                      {QStringLiteral("duration"), QStringLiteral("1.5")},
                      {QStringLiteral("cost"), QString::number(parts.at(3).body.size())}};
    // Issued ids are numbers, so "missing" is never among them and its address gives a 404. Both
    // "badfile" and "nofile" use up an id without issuing it.
    if (request.fault == QLatin1String("badfile")) {
        reply.insert(QStringLiteral("file"), server.baseUrl() + QStringLiteral("/texttomp3/missing.mp3"));
    } else if (request.fault != QLatin1String("nofile")) {
        service.issued.insert(id);
        reply.insert(QStringLiteral("file"), server.baseUrl() + QStringLiteral("/texttomp3/%1.mp3").arg(id));
    }
    if (server.profile() == QLatin1String("demo")) {
        // The timer fires after speak has returned, so the lambda keeps its own copies of the
        // responder and the reply.
        QTimer::singleShot(700, [out, reply]() mutable { sendPhpJson(out, reply); });
        return;
    }
    sendPhpJson(out, reply);
}

void serveAudio(SpeechService &service, const HttpRequest &request, HttpResponder &out)
{
    QString name = request.path.mid(QStringLiteral("/texttomp3/").size());
    // The suffix test comes first because chopped(4) needs at least four characters.
    // "/texttomp3/7.mp3" becomes "7.mp3", then "7", which must have been issued.
    if (!name.endsWith(QLatin1String(".mp3")) || !service.issued.contains(name.chopped(4)) || service.sample.isEmpty()) {
        out.send(404, "text/html", "<html><body>Not Found</body></html>");
        return;
    }
    out.send(200, "audio/mpeg", service.sample, {{"Accept-Ranges", "none"}});
}

} // namespace

static RouteModule speech("speech", [](HttpServer &server) {
    // Each handler holds a copy of this pointer, which keeps the shared state alive after the
    // setup function returns.
    auto service = std::make_shared<SpeechService>();
    QFile sample(QStringLiteral(TOLVIK_STANDIN_DATA "/speech/sample.mp3"));
    if (sample.open(QIODevice::ReadOnly))
        service->sample = sample.readAll();
    server.addRoute({"POST", QStringLiteral("/index.php"), [&server, service](const HttpRequest &request, HttpResponder &out) {
                         speak(server, *service, request, out);
                     }});
    server.addRoute({"GET", QStringLiteral("/texttomp3/"), [service](const HttpRequest &request, HttpResponder &out) {
                         serveAudio(*service, request, out);
                     }});
});
