#pragma once
#include <QJsonArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// The stand-in server as a child process on a free loopback port, for one test.
class StandIn {
public:
    explicit StandIn(QStringList extraArguments = {});
    ~StandIn();
    bool isRunning() const { return !m_baseUrl.isEmpty(); }
    QString baseUrl() const { return m_baseUrl; }

    // Switches a fault on for a path prefix; an empty mode clears it.
    void setFault(const QString &pathPrefix, const QString &mode);
    void reset();
    // The requests the server received, oldest first.
    QJsonArray requests();
    // How many of those requests went to exactly `path`.
    int requestsTo(const QString &path);

private:
    QByteArray control(const QString &path, const QByteArray &body, const QByteArray &method = "POST");
    QProcess m_process;
    QString m_baseUrl;
};
