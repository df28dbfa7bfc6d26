#pragma once
#include <QString>
#include <stdexcept>

// The API answered with an error body. `code` is the kind the body named (error.code or error.type), if any.
class RequestFailedException : public std::runtime_error {
public:
    RequestFailedException(QString message, int statusCode, QString code = {})
        : std::runtime_error(text(message, statusCode).toStdString()), message(std::move(message)), statusCode(statusCode),
          code(std::move(code))
    {
    }
    QString toString() const { return text(message, statusCode); }

    QString message;
    int statusCode;
    QString code;

private:
    static QString text(const QString &message, int statusCode)
    {
        return QStringLiteral("RequestFailedException{message: %1, statusCode: %2}").arg(message).arg(statusCode);
    }
};

// The connection failed, or the body could not be read.
class OpenAITransportException : public std::runtime_error {
public:
    OpenAITransportException(QString message, int networkError)
        : std::runtime_error(message.toStdString()), message(std::move(message)), networkError(networkError)
    {
    }
    QString message;
    int networkError; // QNetworkReply::NetworkError
};

// The body is not UTF-8, or a data line is not a chunk.
class OpenAIFormatException : public std::runtime_error {
public:
    explicit OpenAIFormatException(const QString &message) : std::runtime_error(message.toStdString()) {}
};
