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
    enum class Kind { socket, cancelled, timeout, other };
    ServiceFailure(Kind kind, QString text) : std::runtime_error(text.toStdString()), m_kind(kind), m_text(std::move(text)) {}
    Kind kind() const { return m_kind; }
    const QString &text() const { return m_text; }

private:
    Kind m_kind;
    QString m_text;
};

struct ServiceReply {
    int status = 0;
    QByteArray body;
};

// Waits for the reply, aborting it when the token is cancelled. An answer with any HTTP status comes
// back as a reply; a transfer that failed below HTTP, or was cancelled, throws ServiceFailure.
// The reply is deleted when done.
QCoro::Task<ServiceReply> awaitServiceReply(QNetworkReply *reply, CancelTokenPtr token);

enum class FailureLog { unexpectedOnly, allButSocket };

// The message the user sees for a failure: no connection, cancelled, or something went wrong.
// The failure is written to the debug log after `logPrefix` as `log` says.
QString failureMessage(const ApiFailureTexts &texts, const std::exception &failure, const char *logPrefix,
                       FailureLog log = FailureLog::unexpectedOnly);

// Whether requests may go out: online unless the connectivity plug-in says "disconnected".
bool isOnline(const AppScope &scope);

// A plain text field of a multipart form.
QHttpPart formField(const QString &name, const QString &value);
