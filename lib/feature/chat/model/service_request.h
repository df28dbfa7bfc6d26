#pragma once
#include "core/cancel_token.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHttpPart>
#include <QNetworkReply>
#include <QString>
#include <stdexcept>

class AppScope;
struct ApiFailureTexts;

// Why a request to an outside service failed.
class ServiceFailure : public std::runtime_error {
public:
    // `status`: the service answered 401, 403 or 429, which have texts of their own.
    enum class Kind { socket, cancelled, timeout, status, other };
    ServiceFailure(Kind kind, QString text, int status = 0)
        : std::runtime_error(text.toStdString()), m_kind(kind), m_text(std::move(text)), m_status(status)
    {
    }
    Kind kind() const { return m_kind; }
    const QString &text() const { return m_text; }
    int status() const { return m_status; }

private:
    Kind m_kind;
    QString m_text;
    int m_status;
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

enum class FailureLog { unexpectedOnly, allButSocket };

// The message the user sees for a failure: no connection, cancelled, key refused, too many requests,
// or something went wrong.
// The failure is written to the debug log after `logPrefix` as `log` says.
QString failureMessage(const ApiFailureTexts &texts, const std::exception &failure, const char *logPrefix,
                       FailureLog log = FailureLog::unexpectedOnly);

// Whether requests may go out: online unless the connectivity plug-in says "disconnected".
bool isOnline(const AppScope &scope);

// A plain text field of a multipart form.
QHttpPart formField(const QString &name, const QString &value);
