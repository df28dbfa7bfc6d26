#pragma once
#include "app_localizations_generated.h"

#include <QByteArrayView>
#include <QNetworkReply>
#include <QString>
#include <exception>

// The one place where a failed request becomes the words a person reads. The texts are taken in the
// interface language of the moment the table is made, so a call can keep it across its waits.
//
//   nothing answered (refused, no such host, no answer in time)   "No internet connection"
//   cancelled                                                    "Process Canceled"
//   401, 403                                                     the service refused the key
//   429 naming an exhausted quota                                the account has no quota left
//   429                                                          too many requests
//   any other error status, or an error inside the stream        the server answered with an error: its words
//   anything else (logged)                                       "Something went wrong ,please try again"
class FailureTable {
public:
    explicit FailureTable(const AppLocalizations &texts);

    QString noInternetConnection;
    QString processCanceled;
    QString somethingWentWrong;

    // The text for a failure thrown by a request or handed to a stream's listener. A failure the
    // table has no words for (a TextError inside a service is one) is written to the debug log after
    // `logPrefix`.
    // Once an answer began, the connection's end is no want of a connection: it is told as something
    // that went wrong.
    QString told(std::exception_ptr failure, const char *logPrefix, bool answerBegan = false) const;
    QString told(const std::exception &failure, const char *logPrefix, bool answerBegan = false) const;
    // The text for an answer with an error status and this body.
    QString toldForAnswer(int status, QByteArrayView body, const QString &reasonPhrase = {}) const;
    // The text for what a server said, already read, with the status it came with (200 inside a stream).
    QString toldForServer(int status, const QString &message, const QString &code) const;
    // The line under an answer that had begun when the failure came.
    QString interrupted(const QString &told) const;

    // Whether a transfer that failed this way got no answer at all.
    static bool nothingAnswered(QNetworkReply::NetworkError error);

private:
    QString m_serviceRefusedKey;
    QString m_tooManyRequests;
    QString m_noQuotaLeft;
    QString m_serverAnswered; // with %1 for the server's words
    QString m_interrupted;
};
