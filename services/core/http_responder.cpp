/*
 * Writes HTTP/1.1 answers to a socket, both well-formed ones and ones broken on purpose. The plain
 * senders queue head and body in one write and close once it has drained; stream() and sendPaced()
 * send the head, then one piece per timer tick. Every answer announces "Connection: close", so a
 * connection carries a single answer. The senders do nothing when the responder is no longer open.
 */
#include "http_types.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

QByteArray statusText(int status)
{
    switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 416: return "Range Not Satisfiable";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    // The status line still gets a phrase: 418 gives "HTTP/1.1 418 Status".
    default: return "Status";
    }
}

namespace {

// Stops before the blank line that ends the head, so that the caller can add its length header
// first and must then write the blank line itself.
QByteArray head(int status, const QByteArray &contentType, const QList<QPair<QByteArray, QByteArray>> &headers)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + statusText(status) + "\r\n";
    if (!contentType.isEmpty())
        out += "Content-Type: " + contentType + "\r\n";
    for (const auto &[name, value] : headers)
        out += name + ": " + value + "\r\n";
    out += "Connection: close\r\n";
    return out;
}

void closeAfterWrite(QTcpSocket *socket)
{
    // With nothing queued no bytesWritten signal would come, and the connection would stay open.
    if (socket->bytesToWrite() == 0) {
        socket->disconnectFromHost();
        return;
    }
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [socket] {
        if (socket->bytesToWrite() == 0)
            socket->disconnectFromHost();
    });
}

} // namespace

void HttpResponder::send(int status, const QByteArray &contentType, const QByteArray &body,
                         const QList<QPair<QByteArray, QByteArray>> &headers)
{
    if (!isOpen())
        return;
    m_socket->write(head(status, contentType, headers) + "Content-Length: " + QByteArray::number(body.size())
                    + "\r\n\r\n" + body);
    closeAfterWrite(m_socket);
}

void HttpResponder::sendJson(int status, const QJsonValue &json)
{
    // A value that is neither array nor object, such as a string or null, goes out as "{}".
    const QByteArray body = json.isArray() ? QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact)
                                           : QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact);
    send(status, "application/json", body);
}

void HttpResponder::sendTruncated(int status, const QByteArray &contentType, const QByteArray &body,
                                  qint64 declaredLength)
{
    if (!isOpen())
        return;
    // With 1000 declared and a body of 200 bytes, the client sees the connection close 800 bytes
    // early.
    m_socket->write(head(status, contentType, {}) + "Content-Length: " + QByteArray::number(declaredLength)
                    + "\r\n\r\n" + body);
    closeAfterWrite(m_socket);
}

void HttpResponder::stream(int status, const QByteArray &contentType, QList<QByteArray> pieces, int intervalMs,
                           bool dropMidway, bool keepOpen)
{
    if (!isOpen())
        return;
    m_socket->write(head(status, contentType, {{"Transfer-Encoding", "chunked"}, {"Cache-Control", "no-cache"}})
                    + "\r\n");
    // Of 5 pieces a midway drop sends 2; of a single piece it sends none, just the head.
    const qsizetype cut = dropMidway ? pieces.size() / 2 : pieces.size();
    // The step function holds a pointer to itself so that it can schedule the next step. Clearing
    // it at the end breaks that cycle, and it destroys the captures, so nothing captured may be
    // used afterwards.
    auto next = std::make_shared<std::function<void(qsizetype)>>();
    QPointer<QTcpSocket> socket = m_socket;
    *next = [socket, pieces, cut, intervalMs, dropMidway, keepOpen, next](qsizetype index) {
        if (!socket || socket->state() != QAbstractSocket::ConnectedState) {
            *next = nullptr;
            return;
        }
        if (index >= cut) {
            // A drop takes precedence over keepOpen. The flush comes first because abort()
            // discards whatever is still queued. With keepOpen the closing chunk is left out, so
            // the client goes on waiting for more.
            if (dropMidway) {
                socket->flush();
                socket->abort();
            } else if (keepOpen) {
                socket->flush();
            } else {
                socket->write("0\r\n\r\n");
                closeAfterWrite(socket);
            }
            *next = nullptr;
            return;
        }
        const QByteArray &piece = pieces.at(index);
        // The size is in hexadecimal: 26 bytes are announced as "1a". Pieces must not be empty,
        // since a chunk of size 0 ends the body.
        socket->write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
        socket->flush();
        // The socket is the timer's context, so a step does not fire after the socket is deleted.
        QTimer::singleShot(intervalMs, socket, [next, index] {
            if (*next)
                (*next)(index + 1);
        });
    };
    (*next)(0);
}

void HttpResponder::sendPaced(int status, const QByteArray &contentType, const QByteArray &body,
                              const QList<QPair<QByteArray, QByteArray>> &headers, qsizetype pieceSize, int intervalMs,
                              qsizetype cutAfter)
{
    if (!isOpen())
        return;
    m_socket->write(head(status, contentType, headers) + "Content-Length: " + QByteArray::number(body.size())
                    + "\r\n\r\n");
    // A negative cutAfter, or one at or past the end, sends the whole body. For 1000 bytes and
    // cutAfter 400 the head still declares 1000, but the connection is aborted after 400.
    const qsizetype end = cutAfter >= 0 && cutAfter < body.size() ? cutAfter : body.size();
    const bool cut = end < body.size();
    auto next = std::make_shared<std::function<void(qsizetype)>>();
    QPointer<QTcpSocket> socket = m_socket;
    *next = [socket, body, end, cut, pieceSize = qMax<qsizetype>(1, pieceSize), intervalMs, next](qsizetype at) {
        if (!socket || socket->state() != QAbstractSocket::ConnectedState) {
            *next = nullptr;
            return;
        }
        if (at >= end) {
            if (cut) {
                socket->flush();
                socket->abort();
            } else {
                closeAfterWrite(socket);
            }
            *next = nullptr;
            return;
        }
        // The last piece is whatever remains: 10 bytes in pieces of 4 go out as 4, 4 and 2. A
        // pieceSize below 1 counts as 1, as the position would otherwise never advance.
        const qsizetype size = qMin(pieceSize, end - at);
        socket->write(body.mid(at, size));
        socket->flush();
        QTimer::singleShot(intervalMs, socket, [next, at, size] {
            if (*next)
                (*next)(at + size);
        });
    };
    (*next)(0);
}

void HttpResponder::drop()
{
    // abort() closes at once, without a status line or a wait for queued data.
    if (m_socket)
        m_socket->abort();
}
