/*
 * Turns a failed request into one line for the reader, using texts copied when the table is made.
 * told() recognises the exception by its type. Failures that carry a server's answer end in
 * toldForServer, where the status picks a fixed text or the server's own words. Transport failures
 * are sorted by nothingAnswered, which awaitServiceReply also uses to choose the kind it throws.
 * What no branch recognises is logged and told as somethingWentWrong.
 */
#include "failure_table.h"

#include "feature/chat/model/service_request.h"
#include "openai/openai_exceptions.h"
#include "openai/server_error.h"

#include <QDebug>

namespace {

// The server's words, kept apart from the sentence around them whatever their direction.
QString isolated(const QString &words)
{
    // U+2068 opens an isolate that takes its direction from its first strong character, and U+2069
    // closes it. Without the closing mark the rest of the line would fall into the isolate.
    return QChar(0x2068) + words + QChar(0x2069);
}

} // namespace

// Passing "%1" as the argument leaves a placeholder in the finished sentence, which toldForServer
// fills once the server's words are known.
FailureTable::FailureTable(const AppLocalizations &texts)
    : noInternetConnection(texts.noInternetConnection()), processCanceled(texts.processCanceled()),
      somethingWentWrong(texts.somethingWentWrong()), m_serviceRefusedKey(texts.serviceRefusedKey()),
      m_tooManyRequests(texts.tooManyRequests()), m_noQuotaLeft(texts.noQuotaLeft()),
      m_serverAnswered(texts.serverAnsweredError(QStringLiteral("%1"))), m_interrupted(texts.answerInterrupted())
{
}

bool FailureTable::nothingAnswered(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::OperationCanceledError: // the transfer's own time limit
    case QNetworkReply::TimeoutError:
        return true;
    // These three lie inside the numeric range tested below, yet a host did answer, so they must
    // be taken out first.
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        return false;
    default:
        // Relies on the order of Qt's enum: connection and proxy errors come before
        // ContentAccessDenied, where errors about the content begin.
        return error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
    }
}

QString FailureTable::toldForServer(int status, const QString &message, const QString &code) const
{
    if (status == 401 || status == 403)
        return m_serviceRefusedKey;
    if (status == 429)
        return ServerError{message, code}.isQuotaExhausted() ? m_noQuotaLeft : m_tooManyRequests;
    QString words = ServerError::plain(message);
    // An empty message with status 200 gives somethingWentWrong, while an empty one with 503 goes
    // on to get a status line as its words.
    if (words.isEmpty() && status < 300)
        return somethingWentWrong; // an error inside the stream that says nothing
    if (words.isEmpty())
        words = ServerError::statusLine(status, {});
    return m_serverAnswered.arg(isolated(words));
}

QString FailureTable::toldForAnswer(int status, QByteArrayView body, const QString &reasonPhrase) const
{
    const ServerError said = ServerError::read(status, body, reasonPhrase);
    return toldForServer(status, said.message, said.code);
}

QString FailureTable::interrupted(const QString &told) const
{
    return m_interrupted + QLatin1Char(' ') + told;
}

// The order of the casts matters little to the reader but the fall-through does: a failure that a
// branch does not return for reaches the log line and somethingWentWrong at the end.
QString FailureTable::told(const std::exception &failure, const char *logPrefix, bool answerBegan) const
{
    if (const auto *server = dynamic_cast<const RequestFailedException *>(&failure)) {
        qDebug().noquote() << logPrefix << "the server answered" << server->statusCode << server->code;
        return toldForServer(server->statusCode, server->message, server->code);
    }
    if (const auto *service = dynamic_cast<const ServiceFailure *>(&failure)) {
        switch (service->kind()) {
        case ServiceFailure::Kind::socket:
        case ServiceFailure::Kind::timeout:
            qDebug().noquote() << logPrefix << service->text();
            return answerBegan ? somethingWentWrong : noInternetConnection;
        case ServiceFailure::Kind::cancelled:
            return processCanceled;
        case ServiceFailure::Kind::status:
            qDebug().noquote() << logPrefix << "the server answered" << service->status();
            return toldForAnswer(service->status(), service->body());
        // An oversized body or a transfer without an HTTP status arrives here and leaves the
        // switch for the general ending.
        case ServiceFailure::Kind::other:
            break;
        }
    }
    if (const auto *transport = dynamic_cast<const OpenAITransportException *>(&failure)) {
        // Once an answer began, even a refused or dropped connection skips this branch and is told
        // as somethingWentWrong.
        if (!answerBegan && nothingAnswered(QNetworkReply::NetworkError(transport->networkError))) {
            qDebug().noquote() << logPrefix << transport->message;
            return noInternetConnection;
        }
    }
    qDebug().noquote() << logPrefix << failure.what();
    return somethingWentWrong;
}

// Rethrowing is how the stored exception gets its type back; it is then passed on by reference, so
// the casts in the other overload still work. The pointer must hold an exception, as rethrowing a
// null one is undefined.
QString FailureTable::told(std::exception_ptr failure, const char *logPrefix, bool answerBegan) const
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return told(e, logPrefix, answerBegan);
    } catch (...) {
        qDebug().noquote() << logPrefix << "unknown failure";
        return somethingWentWrong;
    }
}
