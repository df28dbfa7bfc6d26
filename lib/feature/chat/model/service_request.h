#pragma once
#include "openai/cancel_token.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHttpPart>
#include <QNetworkReply>
#include <QString>
#include <QUrl>
#include <stdexcept>

class AppScope;

// Why a request to an outside service failed.
class ServiceFailure : public std::runtime_error {
public:
    // `status`: the service answered with an error status; `body` is what it said.
    enum class Kind { socket, cancelled, timeout, status, other };
    ServiceFailure(Kind kind, QString text, int status = 0, QByteArray body = {})
        : std::runtime_error(text.toStdString()), m_kind(kind), m_text(std::move(text)), m_status(status),
          m_body(std::move(body))
    {
    }
    Kind kind() const { return m_kind; }
    const QString &text() const { return m_text; }
    int status() const { return m_status; }
    const QByteArray &body() const { return m_body; }

private:
    Kind m_kind;
    QString m_text;
    int m_status;
    QByteArray m_body;
};

// How long a reply may take and how large its body may grow; `capName` names the cap in the log.
struct ReplyLimit {
    int withinMs;
    qsizetype capBytes;
    QString capName;
};

struct ServiceReply {
    int status = 0;
    QByteArray body;
};

// Waits for the reply, aborting it when the token is cancelled or the limit is broken. An answer with
// an HTTP status comes back as a reply, except 401, 403 and 429; those, a transfer that failed below
// HTTP, was cancelled, took too long or grew too large throw ServiceFailure. The reply is deleted when done.
QCoro::Task<ServiceReply> awaitServiceReply(QNetworkReply *reply, CancelTokenPtr token, ReplyLimit limit);

// For the callers that take any answer as a reply: throws ServiceFailure when its status is an error.
void throwIfErrorStatus(const ServiceReply &reply);

// Whether a request to `url` may go out: online unless the connectivity plug-in says "disconnected",
// and always to this machine, which no network outage makes unreachable.
bool mayReach(const AppScope &scope, const QUrl &url);

// A plain text field of a multipart form.
QHttpPart formField(const QString &name, const QString &value);
