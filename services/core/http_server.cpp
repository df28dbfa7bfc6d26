/*
 * Accepts loopback connections, reads one request from each and answers it from a control path, a
 * fault or a route, in that order. accept() gives every socket its own reader, which gathers bytes
 * until the request is whole and then hands it to handle(). The fault table and the request log
 * are shared by all connections and last until a control request resets them. Faults that handle()
 * does not know travel on to the route's handler inside the request.
 */
#include "http_server.h"
#include "routes/server_error_profiles.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

namespace {

// Reads one request off the socket as it arrives; emits it once whole.
struct RequestReader {
    QByteArray buffer;
    bool headDone = false;
    qsizetype bodyLength = 0;
    HttpRequest request;

    // Returns true once head and body are both there. Data may be split anywhere, even inside the
    // blank line, so the search runs over everything gathered so far.
    bool feed(const QByteArray &data)
    {
        buffer += data;
        if (!headDone) {
            const qsizetype end = buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return false;
            const QList<QByteArray> lines = buffer.left(end).split('\n');
            // The split at line feeds leaves carriage returns behind, which trimmed() removes.
            // "GET /a?b=1 HTTP/1.1" gives method GET, path /a and query b=1; value() makes missing
            // parts empty instead of failing.
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            const QUrl target(QString::fromUtf8(first.value(1)));
            request.path = target.path();
            request.query = QUrlQuery(target.query());
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QByteArray line = lines.at(i).trimmed();
                const qsizetype colon = line.indexOf(':');
                // Skips lines without a colon or without a name before it. Names are stored in
                // lower case, which the lookup of "content-length" relies on.
                if (colon > 0)
                    request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
            }
            // A missing or unreadable length counts as 0, so such a request is whole as soon as
            // its head is.
            bodyLength = request.headers.value("content-length").toLongLong();
            buffer.remove(0, end + 4);
            headDone = true;
        }
        if (buffer.size() < bodyLength)
            return false;
        request.body = buffer.left(bodyLength);
        return true;
    }
};

} // namespace

HttpServer::HttpServer(QString profile, QObject *parent) : QObject(parent), m_profile(std::move(profile))
{
    connect(&m_server, &QTcpServer::newConnection, this, &HttpServer::accept);
}

bool HttpServer::listen(quint16 port)
{
    // Port 0 lets the system choose a free one; port() and baseUrl() then report it.
    return m_server.listen(QHostAddress::LocalHost, port);
}

QString HttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void HttpServer::setFault(const QString &pathPrefix, const QString &mode)
{
    if (mode.isEmpty())
        m_faults.remove(pathPrefix);
    else
        m_faults.insert(pathPrefix, mode);
}

QString HttpServer::faultFor(const QString &path) const
{
    QString best;
    QString mode;
    for (auto it = m_faults.cbegin(); it != m_faults.cend(); ++it) {
        // The longest matching prefix wins: with faults on "/web/" and "/web/Data/", the path
        // "/web/Data/x" gets the second. An empty prefix never matches, since its length does not
        // exceed that of the empty start value.
        if (path.startsWith(it.key()) && it.key().size() > best.size()) {
            best = it.key();
            mode = it.value();
        }
    }
    return mode;
}

void HttpServer::accept()
{
    // One newConnection signal can stand for several waiting connections, so the queue is emptied
    // each time.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        auto reader = std::make_shared<RequestReader>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, reader] {
            if (reader->feed(socket->readAll())) {
                // Stops listening before the answer starts, so later bytes on this connection
                // cannot feed the finished reader or start a second answer.
                disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
                handle(socket, std::move(reader->request));
            }
        });
    }
}

void HttpServer::handle(QTcpSocket *socket, HttpRequest request)
{
    HttpResponder responder(socket);
    // Control requests come before the log and the faults, so a fault on "/" can still be cleared
    // and the log holds just the traffic under test.
    if (request.path.startsWith(QLatin1String("/__control/"))) {
        if (!handleControl(request, responder))
            responder.send(404, "text/plain", "no such control\n");
        return;
    }
    QJsonObject entry{{QStringLiteral("method"), QString::fromLatin1(request.method)},
                      {QStringLiteral("path"), request.path},
                      {QStringLiteral("query"), request.query.toString(QUrl::FullyDecoded)},
                      {QStringLiteral("body"), QString::fromUtf8(request.body)}};
    QJsonObject headers;
    for (auto it = request.headers.cbegin(); it != request.headers.cend(); ++it)
        headers.insert(QString::fromLatin1(it.key()), QString::fromUtf8(it.value()));
    entry.insert(QStringLiteral("headers"), headers);
    // Logged before any fault acts, so dropped and unanswered requests show up too.
    m_log.append(entry);

    request.fault = faultFor(request.path);
    const QString &fault = request.fault;
    if (fault == QLatin1String("drop")) {
        responder.drop();
        return;
    }
    // The socket stays open without an answer until the client gives up.
    if (fault == QLatin1String("hang"))
        return;
    if (fault.startsWith(QLatin1String("status:"))) {
        const int status = fault.mid(7).toInt();
        responder.sendJson(status, QJsonObject{{QStringLiteral("error"),
                                                QJsonObject{{QStringLiteral("message"), QStringLiteral("stand-in fault")},
                                                            {QStringLiteral("code"), status}}}});
        return;
    }
    if (fault.startsWith(QLatin1String("server-error:"))) {
        // An unknown profile name falls through, and the request is then routed as usual.
        if (const auto profile = ServerErrorProfile::named(fault.mid(13).toLatin1())) {
            responder.send(profile->status, profile->contentType, profile->body);
            return;
        }
    }
    if (fault == QLatin1String("garbage")) {
        QByteArray noise(4096, '\0');
        // The bytes follow a fixed formula (7, 138, 13, …), so each run gets the same noise; every
        // 256 of them hold each byte value once.
        for (qsizetype i = 0; i < noise.size(); ++i)
            noise[i] = char((i * 131 + 7) % 256);
        responder.send(200, "application/octet-stream", noise);
        return;
    }
    if (fault.startsWith(QLatin1String("oversized"))) {
        // One endless line: 1 MiB pieces of "data: aaaa…" without a newline, up to the given MiB (64).
        const int mebibytes = fault.startsWith(QLatin1String("oversized:")) ? fault.mid(10).toInt() : 64;
        // "oversized:3" makes three pieces, 3 MiB plus the 6 bytes of "data: ". A number below 1
        // still sends the first piece.
        QList<QByteArray> pieces{QByteArray("data: ") + QByteArray(1 << 20, 'a')};
        for (int i = 1; i < mebibytes; ++i)
            pieces.append(QByteArray(1 << 20, 'a'));
        responder.stream(200, "text/event-stream", pieces, 1);
        return;
    }
    if (fault == QLatin1String("nonjson")) {
        responder.send(200, "text/html", "<html><body>Service temporarily unavailable</body></html>");
        return;
    }
    // The first route that fits wins, so the order of addRoute() matters. A path ending in a slash
    // matches as a prefix, any other must be equal; an empty method accepts all. A wrong method
    // ends in the 404 below.
    for (const Route &route : std::as_const(m_routes)) {
        const bool pathMatches = route.path.endsWith(QLatin1Char('/')) ? request.path.startsWith(route.path)
                                                                        : request.path == route.path;
        if (!pathMatches || (!route.method.isEmpty() && route.method != request.method))
            continue;
        // Delays apply to matched routes; an unknown path gets its 404 at once. Handler and
        // request are copied into the timer because this call returns before it fires, and the
        // guard notices a client that has left meanwhile.
        if (fault.startsWith(QLatin1String("delay:"))) {
            QPointer<QTcpSocket> guard(socket);
            QTimer::singleShot(fault.mid(6).toInt(), this, [guard, handler = route.handler, request] {
                if (!guard)
                    return;
                HttpResponder later(guard);
                handler(request, later);
            });
        } else {
            route.handler(request, responder);
        }
        return;
    }
    responder.send(404, "text/plain", "not found\n");
}

bool HttpServer::handleControl(const HttpRequest &request, HttpResponder &responder)
{
    // A body that is not a JSON object reads as empty, so path and mode become empty strings and
    // setFault() changes nothing. Controls are told apart by path alone, whatever the method.
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    if (request.path == QLatin1String("/__control/fault")) {
        setFault(body.value(QStringLiteral("path")).toString(), body.value(QStringLiteral("mode")).toString());
        responder.sendJson(200, QJsonObject{{QStringLiteral("ok"), true}});
    } else if (request.path == QLatin1String("/__control/reset")) {
        m_faults.clear();
        m_log = QJsonArray();
        responder.sendJson(200, QJsonObject{{QStringLiteral("ok"), true}});
    } else if (request.path == QLatin1String("/__control/requests")) {
        responder.sendJson(200, m_log);
    } else if (request.path == QLatin1String("/__control/shutdown")) {
        responder.sendJson(200, QJsonObject{{QStringLiteral("ok"), true}});
        // The short wait lets the answer go out before the listener of the signal shuts things
        // down.
        QTimer::singleShot(50, this, &HttpServer::shutdownRequested);
    } else {
        return false;
    }
    return true;
}
