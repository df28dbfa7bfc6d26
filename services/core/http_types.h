#pragma once
#include <QByteArray>
#include <QJsonValue>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QTcpSocket>
#include <QUrlQuery>
#include <functional>

struct HttpRequest {
    QByteArray method;
    QString path;
    QUrlQuery query;
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
    // The fault switched on for this path ("" when none); routes read the modes they play.
    QString fault;
    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
};

// Answers one request; the connection closes when the answer ends.
class HttpResponder {
public:
    explicit HttpResponder(QTcpSocket *socket) : m_socket(socket) {}

    void send(int status, const QByteArray &contentType, const QByteArray &body,
              const QList<QPair<QByteArray, QByteArray>> &headers = {});
    void sendJson(int status, const QJsonValue &json);
    // A body that ends before its declared Content-Length.
    void sendTruncated(int status, const QByteArray &contentType, const QByteArray &body, qint64 declaredLength);
    // Chunked body written piece by piece with `intervalMs` between pieces; dropMidway cuts it after half;
    // keepOpen leaves the body unfinished after the last piece (a stream that never ends).
    void stream(int status, const QByteArray &contentType, QList<QByteArray> pieces, int intervalMs,
                bool dropMidway = false, bool keepOpen = false);
    // A body announced whole (Content-Length) but written `pieceSize` bytes at a time, `intervalMs` apart;
    // when `cutAfter` is below the body's size the connection is dropped after that many bytes.
    void sendPaced(int status, const QByteArray &contentType, const QByteArray &body,
                   const QList<QPair<QByteArray, QByteArray>> &headers, qsizetype pieceSize, int intervalMs,
                   qsizetype cutAfter = -1);
    // Closes the connection without an answer.
    void drop();
    bool isOpen() const { return m_socket && m_socket->state() == QAbstractSocket::ConnectedState; }

private:
    QPointer<QTcpSocket> m_socket;
};

using RouteHandler = std::function<void(const HttpRequest &, HttpResponder &)>;

struct Route {
    QByteArray method; // empty: any method
    QString path;      // exact path, or a prefix when it ends with '/'
    RouteHandler handler;
};

QByteArray statusText(int status);
