#pragma once
#include "http_types.h"

#include <QJsonArray>
#include <QTcpServer>

// A small HTTP/1.1 server on loopback with switchable faults per path prefix.
//   POST /__control/fault  {"path": "/web/Data/", "mode": "status:500"}  (mode "" clears)
//   POST /__control/reset  clears faults and the request log
//   GET  /__control/requests  the requests received so far, oldest first
//   POST /__control/shutdown
// Faults every route gets: "status:NNN" (error status with a JSON error body), "nonjson" (200, HTML body),
// "drop" (connection closed, no answer), "hang" (never answers), "delay:MS" (answers after MS),
// "garbage" (200, 4 KiB of binary noise), "oversized[:MIB]" (200, one "data: " line of MIB mebibytes, 64 by default,
// without a newline).
class HttpServer : public QObject {
    Q_OBJECT
public:
    explicit HttpServer(QString profile, QObject *parent = nullptr);
    bool listen(quint16 port);
    quint16 port() const { return m_server.serverPort(); }
    QString baseUrl() const;
    const QString &profile() const { return m_profile; }
    void addRoute(Route route) { m_routes.append(std::move(route)); }
    void setFault(const QString &pathPrefix, const QString &mode);

signals:
    void shutdownRequested();

private:
    void accept();
    void handle(QTcpSocket *socket, HttpRequest request);
    bool handleControl(const HttpRequest &request, HttpResponder &responder);
    QString faultFor(const QString &path) const;

    QTcpServer m_server;
    QString m_profile;
    QList<Route> m_routes;
    QMap<QString, QString> m_faults;
    QJsonArray m_log;
};
