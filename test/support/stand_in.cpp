/*
 * The constructor starts the server process and learns its address from what it prints; after that
 * the server is steered by HTTP requests under /__control. These all pass through control(), which
 * blocks in a local event loop, so a test can use them as plain synchronous calls. If the start
 * fails or no address is printed, the base URL stays empty and isRunning() is false.
 */
#include "test_paths.h"
#include "stand_in.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

StandIn::StandIn(QStringList extraArguments)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(TOLVIK_STANDIN_EXE), QStringList{QStringLiteral("--port"), QStringLiteral("0")} + extraArguments);
    if (!m_process.waitForStarted(10000))
        return;
    // Output can arrive in pieces, so they are gathered up to a newline; the 10 seconds apply to
    // each piece, not to the whole wait.
    QByteArray line;
    while (!line.contains('\n') && m_process.waitForReadyRead(10000))
        line += m_process.readAllStandardOutput();
    // Text before the address is dropped and the line end trimmed, so that paths can be appended
    // to the base URL directly.
    const qsizetype at = line.indexOf("http://");
    if (at >= 0)
        m_baseUrl = QString::fromUtf8(line.mid(at).trimmed());
}

StandIn::~StandIn()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000))
        m_process.kill();
}

QByteArray StandIn::control(const QString &path, const QByteArray &body, const QByteArray &method)
{
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(m_baseUrl + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply *reply = method == "GET" ? network.get(request) : network.post(request, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    // Timeouts and network errors are not reported: the caller gets whatever bytes have arrived,
    // perhaps none.
    const QByteArray answer = reply->readAll();
    reply->deleteLater();
    return answer;
}

void StandIn::setFault(const QString &pathPrefix, const QString &mode)
{
    control(QStringLiteral("/__control/fault"),
            QJsonDocument(QJsonObject{{QStringLiteral("path"), pathPrefix}, {QStringLiteral("mode"), mode}}).toJson());
}

void StandIn::reset()
{
    control(QStringLiteral("/__control/reset"), "{}");
}

QJsonArray StandIn::requests()
{
    // An answer that is not a JSON array becomes an empty one, which requestsTo() counts as 0.
    return QJsonDocument::fromJson(control(QStringLiteral("/__control/requests"), {}, "GET")).array();
}

int StandIn::requestsTo(const QString &path)
{
    int count = 0;
    for (const QJsonValue &request : requests())
        count += request.toObject().value(QStringLiteral("path")).toString() == path;
    return count;
}
