/*
 * Runs one HTTP GET as a coroutine and returns its outcome, status and body in a CappedFetch. Two
 * watchers run beside the transfer: a timer for the whole fetch and a readyRead handler that
 * counts bytes. Each sets its flag and queues an abort, which ends the wait. The flags are then
 * read ahead of the reply's own error, because every abort leaves the same error code behind.
 */
#include "capped_fetch.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <memory>

namespace {

// Deferred deletion, since the coroutine may resume and finish while the reply is still emitting a
// signal.
struct ReplyDeleter {
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

// From the event loop, not from inside the signal that decided it: the frame that waits may end with it.
void abortSoon(QNetworkReply *reply)
{
    QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
}

} // namespace

bool isPassingHttpFault(int status)
{
    // Of the 4xx range just 408 (request timeout) and 429 (too many requests) count as passing:
    // 503 gives true, 404 false.
    return status >= 500 || status == 408 || status == 429;
}

bool CappedFetch::retryHelps() const
{
    switch (outcome) {
    case Outcome::networkFault:
    case Outcome::timedOut:
        return true;
    case Outcome::badStatus:
        return isPassingHttpFault(status);
    case Outcome::ok:
    case Outcome::tooLarge:
        return false;
    }
    return false;
}

QCoro::Task<CappedFetch> fetchCapped(QNetworkAccessManager &network, QUrl url, qint64 cap, int silenceMs, int totalMs)
{
    QNetworkRequest request(url);
    // When no bytes move for this long, Qt aborts the reply itself, which shows up below as
    // OperationCanceledError with neither flag set.
    request.setTransferTimeout(silenceMs);
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(network.get(request));
    CappedFetch result;
    bool overTime = false;
    bool overCap = false;
    // Both watchers live in this frame and stop with it; the reply is only deleted later.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply.get(), [&overTime, raw = reply.get()] {
        overTime = true;
        abortSoon(raw);
    });
    deadline.start(totalMs);
    const QMetaObject::Connection reading = QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(),
                                                             [&result, &overCap, cap, raw = reply.get()] {
        // The abort is queued, so more data can be announced before it runs; that data is ignored.
        if (overCap)
            return;
        // Asks for at most one byte beyond the cap: with a cap of 100 and 60 bytes held it reads
        // up to 41, and a size of 101 proves the excess without buffering more.
        result.body += raw->read(cap + 1 - result.body.size());
        if (result.body.size() > cap) {
            overCap = true;
            abortSoon(raw);
        }
    });
    co_await qCoro(reply.get()).waitForFinished();
    deadline.stop();
    QObject::disconnect(reading);
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (overCap) {
        result.outcome = CappedFetch::Outcome::tooLarge;
        result.detail = QStringLiteral("larger than the cap of %1 bytes").arg(cap);
    } else if (overTime) {
        result.outcome = CappedFetch::Outcome::timedOut;
        result.detail = QStringLiteral("not done within the time limit of %1 ms").arg(totalMs);
    } else if (reply->error() == QNetworkReply::OperationCanceledError) {
        // Nobody else aborts this reply: only the silence limit ends it this way.
        result.outcome = CappedFetch::Outcome::timedOut;
        result.detail = QStringLiteral("silent for longer than the limit of %1 ms").arg(silenceMs);
    } else if (result.status != 0 && result.status != 200) {
        // Status 0 means no HTTP answer came, which is left to the error check below. This test
        // precedes that one because Qt also reports statuses such as 404 as errors.
        result.outcome = CappedFetch::Outcome::badStatus;
        result.detail = QStringLiteral("answered with status %1").arg(result.status);
    } else if (reply->error() != QNetworkReply::NoError) {
        // The outcome keeps its default, networkFault.
        result.detail = reply->errorString();
    } else {
        // Picks up bytes still buffered in the reply, under the same one-past-the-cap rule.
        result.body += reply->read(cap + 1 - result.body.size());
        if (result.body.size() > cap) {
            result.outcome = CappedFetch::Outcome::tooLarge;
            result.detail = QStringLiteral("larger than the cap of %1 bytes").arg(cap);
        } else {
            result.outcome = CappedFetch::Outcome::ok;
        }
    }
    // A partial body is not handed out.
    if (!result.ok())
        result.body.clear();
    co_return result;
}
