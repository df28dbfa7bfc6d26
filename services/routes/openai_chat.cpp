// The OpenAI-compatible chat completions endpoint: streamed answers as server-sent events, and the
// one-shot answer that names a text's language.
//
// Faults of this path, several joined by commas (besides the server's own status:NNN, drop, hang, delay:MS, nonjson):
//   error-body[:NNN]     a JSON error body spread over several lines, with status NNN (400)
//   drop-mid-stream      the connection is cut halfway through the answer
//   slow-drip[:MS]       one piece every MS ms (300)
//   split-utf8           CR LF line ends and the bytes cut in threes, so characters and line ends split
//   never-finish         part of the answer, then the body stays open for good
//   done-without-finish  the answer and "[DONE]", but no finish reason
//   malformed            a data line that is not JSON after the first word
//   empty                an answer without any text
//   lang-error           only the language-naming call fails (status 500, JSON error body)
//   lang-hang            only the language-naming call never answers
//   server:NAME          the answer in the shape a real server sends it (server_streams.cpp), with slow-drip
#include "chat_answers.h"
#include "server_streams.h"
#include "fault_modes.h"
#include "core/http_server.h"
#include "core/route_modules.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The fields every chunk or answer to one request repeats. completions fills it once, so all
// events of a stream carry the same model and time.
struct Reply {
    QString model;
    qint64 created;
};

// Builds the nested error object with param and code as JSON null, which is what a default
// QJsonValue becomes. The indented form spreads the same object over several lines; only the
// error-body fault asks for it.
QByteArray errorBody(const QString &message, const QString &type, bool indented = false)
{
    const QJsonObject body{{QStringLiteral("error"), QJsonObject{{QStringLiteral("message"), message},
                                                                 {QStringLiteral("type"), type},
                                                                 {QStringLiteral("param"), QJsonValue()},
                                                                 {QStringLiteral("code"), QJsonValue()}}}};
    return QJsonDocument(body).toJson(indented ? QJsonDocument::Indented : QJsonDocument::Compact);
}

// One server-sent event: a data line and the blank line that ends it. The JSON has to be compact,
// since a line break inside it would end the data line early. Callers pass a null finishReason for
// each chunk before the closing one.
QByteArray event(const Reply &reply, const QJsonObject &delta, const QJsonValue &finishReason)
{
    const QJsonObject choice{{QStringLiteral("index"), 0}, {QStringLiteral("delta"), delta},
                             {QStringLiteral("finish_reason"), finishReason}};
    const QJsonObject chunk{{QStringLiteral("id"), QStringLiteral("chatcmpl-standin")},
                            {QStringLiteral("object"), QStringLiteral("chat.completion.chunk")},
                            {QStringLiteral("created"), reply.created},
                            {QStringLiteral("model"), reply.model},
                            {QStringLiteral("choices"), QJsonArray{choice}}};
    return "data: " + QJsonDocument(chunk).toJson(QJsonDocument::Compact) + "\n\n";
}

// The sample between the quotes of a language-naming question, or none when it is another question.
std::optional<QString> languageSample(const QString &question)
{
    // No value means another kind of question, while an empty string means a language question
    // without a quoted sample; answerOnce still answers the latter with a language name.
    if (!question.startsWith(QLatin1String("what is the language code for the following text")))
        return std::nullopt;
    const qsizetype open = question.indexOf(QLatin1Char('"'));
    // Searching from the end keeps quotes inside the sample. With the outer quotes at 50 and 53,
    // mid(51, 2) returns the two characters between them. A lone quote gives close == open and so
    // an empty sample.
    const qsizetype close = question.lastIndexOf(QLatin1Char('"'));
    if (open < 0 || close <= open)
        return QString();
    return question.mid(open + 1, close - open - 1);
}

// The non-streamed answer. Both lang faults are read before the question is looked at, and the
// faults of answerStreamed are not consulted here.
void answerOnce(const HttpServer &server, const HttpRequest &request, HttpResponder &out, const Reply &reply,
                const QString &question, bool introduction)
{
    if (FaultModes(request.fault).has("lang-hang"))
        return;
    if (FaultModes(request.fault).has("lang-error")) {
        out.send(500, "application/json", errorBody(QStringLiteral("The server had an error while processing your request."),
                                                    QStringLiteral("server_error")));
        return;
    }
    QString content;
    // Tested before the profile, so a language question gets the same && marked name in demo and
    // test. The sample may be empty here.
    if (const auto sample = languageSample(question))
        content = QStringLiteral("&&%1&&").arg(ChatAnswers::languageName(ChatAnswers::languageOf(*sample)));
    else if (server.profile() == QLatin1String("demo"))
        content = ChatAnswers::demoAnswer(question, introduction);
    else
        content = ChatAnswers::testAnswer(question);
    const QJsonObject message{{QStringLiteral("role"), QStringLiteral("assistant")}, {QStringLiteral("content"), content}};
    out.sendJson(200, QJsonObject{
        {QStringLiteral("id"), QStringLiteral("chatcmpl-standin")},
        {QStringLiteral("object"), QStringLiteral("chat.completion")},
        {QStringLiteral("created"), reply.created},
        {QStringLiteral("model"), reply.model},
        {QStringLiteral("choices"), QJsonArray{QJsonObject{{QStringLiteral("index"), 0},
                                                           {QStringLiteral("message"), message},
                                                           {QStringLiteral("finish_reason"), QStringLiteral("stop")}}}},
    });
}

// The streamed answer, settled in order: error-body replaces everything, then a server shape takes
// over, and only then is this endpoint's own event list built and bent by the remaining faults.
void answerStreamed(const HttpServer &server, const HttpRequest &request, HttpResponder &out, const Reply &reply,
                    const QString &question, bool introduction)
{
    const FaultModes fault(request.fault);
    // value gives -1 when the mode is off, 400 for a bare "error-body" and 429 for
    // "error-body:429". A suffix that is not a number turns into 0 and counts as off.
    if (const int status = fault.value("error-body", 400); status > 0) {
        out.send(status, "application/json",
                 errorBody(QStringLiteral("This model's maximum context length is 4097 tokens (stand-in error)."),
                           QStringLiteral("invalid_request_error"), true));
        return;
    }
    const bool demo = server.profile() == QLatin1String("demo");
    const QString answer = fault.has("empty") ? QString()
                           : demo                          ? ChatAnswers::demoAnswer(question, introduction)
                                                           : ChatAnswers::testAnswer(question);
    // In this block server is the shape's name and hides the HttpServer parameter, so the profile
    // is read above it.
    if (const QString server = fault.text("server"); !server.isEmpty()) {
        const QList<QByteArray> shaped = ServerStreams::stream(server, {reply.model, reply.created}, ChatAnswers::words(answer));
        // Each known shape yields at least one piece, so an empty list can only mean an unknown
        // name.
        if (shaped.isEmpty()) {
            out.send(400, "application/json", errorBody(QStringLiteral("no server shape named ") + server,
                                                        QStringLiteral("invalid_request_error")));
            return;
        }
        // Without slow-drip the -1 is raised to 0, so shapes go out without a pause, in demo too.
        // The faults handled further down do not reach them.
        out.stream(200, "text/event-stream", shaped, std::max(0, fault.value("slow-drip", 300)), false, false);
        return;
    }
    // The role event comes first and stays even when the answer is empty; the counts below rely on
    // it.
    QList<QByteArray> pieces{event(reply, QJsonObject{{QStringLiteral("role"), QStringLiteral("assistant")}}, QJsonValue())};
    if (!answer.isEmpty()) {
        for (const QString &word : ChatAnswers::words(answer)) {
            pieces.append(event(reply, QJsonObject{{QStringLiteral("content"), word}}, QJsonValue()));
            // Size 2 is the role event plus the first word. Appending the broken event makes it 3,
            // so the condition holds only once.
            if (fault.has("malformed") && pieces.size() == 2)
                pieces.append("data: {\"id\": \"chatcmpl-standin\", \"choices\": [\n\n");
        }
    }
    const bool neverFinish = fault.has("never-finish");
    if (neverFinish) {
        // Keeps the role event and at least one word if there is one: five words make 6 pieces, of
        // which 3 stay. The closing events are left out, as they would tell the client the answer
        // is complete.
        pieces = pieces.mid(0, std::max<qsizetype>(2, pieces.size() / 2));
    } else {
        if (!fault.has("done-without-finish"))
            pieces.append(event(reply, QJsonObject{}, QStringLiteral("stop")));
        pieces.append("data: [DONE]\n\n");
    }
    int interval = demo ? 30 : 0;
    if (const int slow = fault.value("slow-drip", 300); slow > 0)
        interval = slow;
    // Has to come after all events are in place, because it joins them and cuts the bytes anew;
    // its 1 ms also overrides slow-drip. Line breaks inside the JSON are escaped, so replace
    // touches only the event framing. The blank line becomes four bytes, CR LF CR LF, which never
    // fit into one piece of three.
    if (fault.has("split-utf8")) {
        QByteArray all = pieces.join();
        all.replace("\n", "\r\n");
        pieces = ChatAnswers::cutBytes(all, 3);
        interval = 1;
    }
    out.stream(200, "text/event-stream", pieces, interval, fault.has("drop-mid-stream"), neverFinish);
}

// Checks the body, then the key, then the messages, and the first failure decides the status: a
// broken body without a key gets 400, not 401.
void completions(const HttpServer &server, const HttpRequest &request, HttpResponder &out)
{
    const QJsonDocument document = QJsonDocument::fromJson(request.body);
    // False for unparsable input and also for valid JSON whose top level is an array.
    if (!document.isObject()) {
        out.send(400, "application/json", errorBody(QStringLiteral("We could not parse the JSON body of your request."),
                                                    QStringLiteral("invalid_request_error")));
        return;
    }
    // Only the scheme is compared; the key's value plays no part. A missing header reads as empty
    // and ends here too.
    if (!request.header("authorization").startsWith("Bearer ")) {
        out.send(401, "application/json", errorBody(QStringLiteral("You didn't provide an API key."),
                                                    QStringLiteral("invalid_request_error")));
        return;
    }
    const QJsonObject body = document.object();
    const QJsonArray messages = body.value(QStringLiteral("messages")).toArray();
    if (messages.isEmpty()) {
        out.send(400, "application/json", errorBody(QStringLiteral("'messages' must not be empty."),
                                                    QStringLiteral("invalid_request_error")));
        return;
    }
    // Only the last message counts. Content that is not a string, such as an array of parts,
    // becomes an empty question.
    const QJsonObject last = messages.last().toObject();
    const QString question = last.value(QStringLiteral("content")).toString();
    const bool introduction = last.value(QStringLiteral("role")).toString() == QLatin1String("system");
    // Outside demo the time is constant, so equal requests give equal bytes.
    const Reply reply{body.value(QStringLiteral("model")).toString(),
                      server.profile() == QLatin1String("demo") ? QDateTime::currentSecsSinceEpoch() : 1700000000};
    // A missing or non-boolean stream reads as false and gets the one-shot answer.
    if (body.value(QStringLiteral("stream")).toBool())
        answerStreamed(server, request, out, reply, question, introduction);
    else
        answerOnce(server, request, out, reply, question, introduction);
}

} // namespace

static RouteModule openaiChat("openai-chat", [](HttpServer &server) {
    // The handler keeps a reference to server, which must outlive the route.
    server.addRoute({"POST", QStringLiteral("/v1/chat/completions"),
                     [&server](const HttpRequest &request, HttpResponder &out) { completions(server, request, out); }});
});
