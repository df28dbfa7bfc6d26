// OpenAI audio transcription: a multipart form with "file" and "model" in, {"text": ...} out.
// Faults: "error" (an error object with status 200), "notext" (neither text nor error),
// "slow" (the answer dribbles out over about two seconds).
#include "core/http_server.h"
#include "core/route_modules.h"
#include "routes/multipart_form.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

namespace {

// Validates an upload step by step and answers with this fixed sentence, whatever the audio holds.
// The checks run in a set order (key, model, file, format) and the first one that fails decides
// the error. Faults are looked at only after that, so they show up only on a request that would
// otherwise succeed. The fault and demo branches then change the body or its timing.
const QString transcript = QStringLiteral("What is the tallest mountain in the world?");

QJsonObject errorBody(const QString &message, const QString &type)
{
    // A default QJsonValue is null, so "param" and "code" are present as null instead of being
    // left out.
    return QJsonObject{{QStringLiteral("error"), QJsonObject{{QStringLiteral("message"), message},
                                                             {QStringLiteral("type"), type},
                                                             {QStringLiteral("param"), QJsonValue()},
                                                             {QStringLiteral("code"), QJsonValue()}}}};
}

bool isMpeg4(const QByteArray &data)
{
    // An MPEG-4 file starts with a four-byte box size followed by the type "ftyp". Twelve bytes
    // leave room for the size, the type and the four-byte brand after it; shorter data is refused.
    return data.size() >= 12 && data.mid(4, 4) == "ftyp";
}

void transcribe(const HttpServer &server, const HttpRequest &request, HttpResponder &out)
{
    const QByteArray authorization = request.header("authorization");
    // "Bearer " is seven characters long, so mid(7) is the key. A blank key is refused, and any
    // other is accepted without comparing it to anything.
    if (!authorization.startsWith("Bearer ") || authorization.mid(7).trimmed().isEmpty()) {
        out.sendJson(401, errorBody(QStringLiteral("You didn't provide an API key."), QStringLiteral("invalid_request_error")));
        return;
    }
    const QList<FormPart> parts = parseMultipartForm(request.header("content-type"), request.body);
    const FormPart *file = findPart(parts, QStringLiteral("file"));
    const FormPart *model = findPart(parts, QStringLiteral("model"));
    // Tested before the file, so a form that lacks both is told about the model. The null test
    // must come before the body is read.
    if (!model || model->body.isEmpty()) {
        out.sendJson(400, errorBody(QStringLiteral("you must provide a model parameter"), QStringLiteral("invalid_request_error")));
        return;
    }
    if (!file || file->fileName.isEmpty()) {
        out.sendJson(400, errorBody(QStringLiteral("No file provided"), QStringLiteral("invalid_request_error")));
        return;
    }
    if (!file->fileName.endsWith(QLatin1String(".m4a")) || !isMpeg4(file->body)) {
        out.sendJson(400, errorBody(QStringLiteral("Invalid file format. Supported formats: ['m4a', 'mp3', 'mp4', 'wav']"),
                                    QStringLiteral("invalid_request_error")));
        return;
    }
    if (request.fault == QLatin1String("error")) {
        out.sendJson(200, errorBody(QStringLiteral("The server had an error while processing your request."),
                                    QStringLiteral("server_error")));
        return;
    }
    if (request.fault == QLatin1String("notext")) {
        out.sendJson(200, QJsonObject{});
        return;
    }
    const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("text"), transcript}}).toJson(QJsonDocument::Compact);
    // The body is 53 bytes, which makes 14 pieces: 13 of four bytes and a last one of a single
    // byte. 2000 / 14 gives 142 ms per piece. The body is never empty, so the division cannot be
    // by zero.
    if (request.fault == QLatin1String("slow")) {
        QList<QByteArray> pieces;
        for (qsizetype at = 0; at < body.size(); at += 4)
            pieces << body.mid(at, 4);
        out.stream(200, "application/json", pieces, int(2000 / pieces.size()));
        return;
    }
    if (server.profile() == QLatin1String("demo")) {
        // A person sees the transcription step happen.
        QTimer::singleShot(800, [out, body]() mutable { out.send(200, "application/json", body); });
        return;
    }
    out.send(200, "application/json", body);
}

} // namespace

static RouteModule transcription("transcription", [](HttpServer &server) {
    server.addRoute({"POST", QStringLiteral("/v1/audio/transcriptions"),
                     [&server](const HttpRequest &request, HttpResponder &out) { transcribe(server, request, out); }});
});
