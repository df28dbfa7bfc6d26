// The document bot's chat endpoint: the answer streamed as plain UTF-8 text.
//
// Faults of this path, several joined by commas (besides the server's own status:NNN, drop, hang, delay:MS, nonjson):
//   error-body[:NNN]  a JSON error body with status NNN (400)
//   drop-mid-stream   the connection is cut halfway through the answer
//   slow-drip[:MS]    one piece every MS ms (300)
//   split-utf8        the answer's bytes cut one by one, so every multi-byte character splits
//   never-finish      part of the answer, then the body stays open for good
//   bad-utf8          bytes that are not UTF-8 in the middle of the answer
//   empty             an answer without any text
#include "chat_answers.h"
#include "fault_modes.h"
#include "core/http_server.h"
#include "core/route_modules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

void sendError(HttpResponder &out, int status, const QString &message)
{
    out.sendJson(status, QJsonObject{{QStringLiteral("message"), message}});
}

void chat(const HttpServer &server, const HttpRequest &request, HttpResponder &out)
{
    const FaultModes fault(request.fault);
    if (const int status = fault.value("error-body", 400); status > 0) {
        sendError(out, status, QStringLiteral("The chatbot could not answer (stand-in error)."));
        return;
    }
    const QByteArray authorization = request.header("authorization");
    if (!authorization.startsWith("Bearer ") || authorization.size() <= 7) {
        sendError(out, 401, QStringLiteral("Unauthorized"));
        return;
    }
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const QJsonArray messages = body.value(QStringLiteral("messages")).toArray();
    if (body.value(QStringLiteral("chatId")).toString().isEmpty() || messages.isEmpty()) {
        sendError(out, 400, QStringLiteral("chatId and messages are required"));
        return;
    }
    const QString question = messages.last().toObject().value(QStringLiteral("content")).toString();
    const bool demo = server.profile() == QLatin1String("demo");
    const QString answer = fault.has("empty") ? QString()
                           : demo ? ChatAnswers::demoDocumentAnswer(question)
                                  : QStringLiteral("Document answer: ") + question;
    QList<QByteArray> pieces;
    for (const QString &word : ChatAnswers::words(answer))
        pieces.append(word.toUtf8());
    if (answer.isEmpty())
        pieces.clear();
    int interval = demo ? 30 : 0;
    if (const int slow = fault.value("slow-drip", 300); slow > 0)
        interval = slow;
    if (fault.has("split-utf8")) {
        pieces = ChatAnswers::cutBytes(answer.toUtf8(), 1);
        interval = 1;
    }
    if (fault.has("bad-utf8"))
        pieces.insert(pieces.size() / 2, QByteArray("\xC3\x28", 2));
    const bool neverFinish = fault.has("never-finish");
    if (neverFinish)
        pieces = pieces.mid(0, std::max<qsizetype>(1, pieces.size() / 2));
    out.stream(200, "text/plain; charset=utf-8", pieces, interval, fault.has("drop-mid-stream"), neverFinish);
}

} // namespace

static RouteModule chatbase("chatbase", [](HttpServer &server) {
    server.addRoute({"POST", QStringLiteral("/api/v1/chat"),
                     [&server](const HttpRequest &request, HttpResponder &out) { chat(server, request, out); }});
});
