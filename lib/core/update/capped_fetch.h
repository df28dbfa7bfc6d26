#pragma once
#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;

// One GET whose body may not grow past a cap nor take longer than its time limits.
struct CappedFetch {
    enum class Outcome { ok, networkFault, timedOut, badStatus, tooLarge };
    Outcome outcome = Outcome::networkFault;
    int status = 0;
    QByteArray body;
    // What went wrong, for the log.
    QString detail;

    bool ok() const { return outcome == Outcome::ok; }
    // A dropped or silent connection, or a server in trouble, may do better on a second try; a refusal
    // or a body that breaks the cap will not.
    bool retryHelps() const;
};

// True for the statuses that say "not now" rather than "no".
bool isPassingHttpFault(int status);

// `silenceMs` bounds the wait between bytes, `totalMs` the whole fetch; a body longer than `cap` is cut off.
QCoro::Task<CappedFetch> fetchCapped(QNetworkAccessManager &network, QUrl url, qint64 cap, int silenceMs, int totalMs);
