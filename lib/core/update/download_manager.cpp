/*
 * Downloads files over HTTP so that an interrupted transfer can go on from the bytes already on
 * disk. A task's start() picks the offset and request() opens the part and sends the GET;
 * acceptHead() then judges the answer before store() writes a byte of it. onFinished() checks the
 * length and renames the part to the target. Failures go through fail(), which drops the reply
 * before announcing the status. The manager keeps one task per address and forwards calls to it.
 */
#include "download_manager.h"

#include "capped_fetch.h"

#include <QDebug>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QUrl>

namespace {

constexpr int defaultSilenceMs = 60000;

// -1 stands for unknown. A header that does not parse leaves first at -1, which never equals a
// resumed offset, so the download starts over.
struct ContentRange {
    qint64 first = -1;
    qint64 total = -1;
};

// "bytes 100-199/200" or "bytes 100-199/*".
ContentRange parseContentRange(const QByteArray &value)
{
    static const QRegularExpression pattern(QStringLiteral("^bytes\\s+(\\d+)-(\\d+)/(\\d+|\\*)$"));
    const auto match = pattern.match(QString::fromLatin1(value.trimmed()));
    if (!match.hasMatch())
        return {};
    ContentRange range;
    range.first = match.captured(1).toLongLong();
    if (match.captured(3) != QLatin1String("*"))
        range.total = match.captured(3).toLongLong();
    return range;
}

} // namespace

DownloadTask::DownloadTask(QNetworkAccessManager &network, QString url, QString targetPath, QObject *parent)
    : QObject(parent), m_network(network), m_url(std::move(url)), m_targetPath(std::move(targetPath)),
      m_silenceMs(defaultSilenceMs)
{
}

DownloadTask::~DownloadTask()
{
    // Aborts a running transfer without touching the part on disk.
    detachReply();
}

void DownloadTask::start()
{
    if (m_status.value() == DownloadStatus::running)
        return;
    if (m_status.value() == DownloadStatus::completed || !QFileInfo::exists(partPath()))
        request(0);
    else
        request(QFileInfo(partPath()).size());
}

void DownloadTask::request(qint64 offset)
{
    // The old reply goes first, so none of its signals can write into the file opened for the new
    // one.
    detachReply();
    m_file.close();
    m_file.setFileName(partPath());
    const QIODevice::OpenMode mode = offset > 0 ? QIODevice::WriteOnly | QIODevice::Append
                                                : QIODevice::WriteOnly | QIODevice::Truncate;
    if (!m_file.open(mode)) {
        fail(QStringLiteral("cannot write %1").arg(partPath()), false);
        return;
    }
    // From here on m_offset + m_received is the number of bytes in the part.
    m_offset = offset;
    m_received = 0;
    m_total = -1;
    m_head = Head::unchecked;
    m_retryHelps = true;
    QNetworkRequest req{QUrl(m_url)};
    // Byte ranges count the bytes as sent: no transparent decompression.
    req.setRawHeader("Accept-Encoding", "identity");
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setTransferTimeout(m_silenceMs);
    if (offset > 0)
        req.setRawHeader("Range", "bytes=" + QByteArray::number(offset) + '-');
    m_reply = m_network.get(req);
    connect(m_reply, &QNetworkReply::readyRead, this, &DownloadTask::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &DownloadTask::onFinished);
    // Set last, so a listener finds the request already under way. After a restart from
    // acceptHead() the status is still running and nothing is emitted.
    m_status.setValue(DownloadStatus::running);
}

bool DownloadTask::acceptHead()
{
    // The verdict is reached once per reply; later chunks reuse it.
    if (m_head != Head::unchecked)
        return m_head == Head::accepted;
    // Rejected until proven otherwise, so each early return below leaves that verdict, except a
    // restart, where request() resets it for the new reply.
    m_head = Head::rejected;
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QVariant lengthHeader = m_reply->header(QNetworkRequest::ContentLengthHeader);
    const qint64 length = lengthHeader.isValid() ? lengthHeader.toLongLong() : -1;
    if (m_offset > 0 && status == 206) {
        const ContentRange range = parseContentRange(m_reply->rawHeader("Content-Range"));
        // Appending is right only if the answer begins exactly where the part ends.
        if (range.first != m_offset) {
            restartFromZero();
            return false;
        }
        // Without a total in the range, the length of the remainder serves: offset 100 and
        // Content-Length 100 give 200. With neither, the total stays unknown.
        m_total = range.total >= 0 ? range.total : (length >= 0 ? m_offset + length : -1);
        m_head = Head::accepted;
        return true;
    }
    // 416 means the range lies outside the server's file, so this part cannot be continued.
    if (m_offset > 0 && status == 416) {
        restartFromZero();
        return false;
    }
    // An error status ends the reply with its error; its body is not the file.
    if (status >= 400)
        return false;
    // Past this point only 200 will do: a 206 to a request that sent no Range is refused as well.
    if (status != 200) {
        fail(QStringLiteral("answered with status %1").arg(status), false);
        return false;
    }
    if (m_offset > 0) {
        // The server ignored the range and sends the whole file: begin again from byte 0.
        m_file.resize(0);
        m_file.seek(0);
        m_offset = 0;
    }
    m_total = length;
    m_head = Head::accepted;
    return true;
}

void DownloadTask::restartFromZero()
{
    qDebug().noquote() << "download: the server did not continue the range; starting" << m_url << "over";
    // Replaces m_reply, so a caller that gets false from acceptHead() must not go on reading.
    request(0);
}

// False means the task has already failed and its reply is gone; callers just return.
bool DownloadTask::store(const QByteArray &data)
{
    if (data.isEmpty())
        return true;
    if (m_file.write(data) != data.size()) {
        fail(QStringLiteral("cannot write %1").arg(partPath()), false);
        return false;
    }
    m_received += data.size();
    // With offset 100, 50 bytes received and a total of 200 the progress is 0.75. The cap at 1.0
    // covers a server that sends more than it announced.
    if (m_total > 0)
        m_progress.setValue(qMin(1.0, double(m_offset + m_received) / double(m_total)));
    return true;
}

void DownloadTask::onReadyRead()
{
    if (!m_reply || !acceptHead())
        return;
    store(m_reply->readAll());
}

void DownloadTask::onFinished()
{
    if (!m_reply)
        return;
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (m_reply->error() != QNetworkReply::NoError) {
        // Whatever arrived of an accepted answer stays in the part, for the next start to continue.
        if (m_head == Head::accepted && !store(m_reply->readAll()))
            return;
        // No status: the connection broke or fell silent.
        const bool passing = status < 400 || isPassingHttpFault(status);
        fail(status >= 400 ? QStringLiteral("answered with status %1").arg(status) : m_reply->errorString(), passing);
        return;
    }
    if (!acceptHead()) {
        if (m_reply)
            fail(QStringLiteral("answered with status %1").arg(status), status < 400 || isPassingHttpFault(status));
        return;
    }
    // Bytes that came with the end of the reply may not have been announced by a readyRead.
    if (!store(m_reply->readAll()))
        return;
    detachReply();
    m_file.close();
    // A body that stops short of its length still ends without an error: count the bytes.
    if (m_total >= 0 && m_offset + m_received != m_total) {
        // The part is kept, so the next start asks for the missing rest.
        fail(QStringLiteral("body ended after %1 of %2 bytes").arg(m_offset + m_received).arg(m_total), true);
        return;
    }
    // QFile::rename does not overwrite. exists() follows links and is false for a dangling one,
    // hence the separate link test.
    if (QFileInfo::exists(m_targetPath) || QFileInfo(m_targetPath).isSymLink())
        QFile::remove(m_targetPath);
    if (!QFile::rename(partPath(), m_targetPath)) {
        fail(QStringLiteral("cannot move the download to %1").arg(m_targetPath), false);
        return;
    }
    // Progress comes before the status, so a listener to completed sees it full, even when the
    // total was unknown.
    m_progress.setValue(1.0);
    m_status.setValue(DownloadStatus::completed);
}

void DownloadTask::pause()
{
    if (m_status.value() != DownloadStatus::running)
        return;
    // Saves what the reply has buffered, which the abort would discard. If the write fails the
    // task is already failed and must not turn into paused.
    if (m_reply && m_head == Head::accepted && !store(m_reply->readAll()))
        return;
    detachReply();
    m_file.close();
    m_status.setValue(DownloadStatus::paused);
}

void DownloadTask::cancel()
{
    // The reply and the file handle are let go before the part is removed. A finished target file
    // is left in place.
    detachReply();
    m_file.close();
    QFile::remove(partPath());
    m_status.setValue(DownloadStatus::canceled);
}

void DownloadTask::fail(const QString &why, bool retryHelps)
{
    qDebug().noquote() << "download of" << m_url << "failed:" << why;
    // The flag, the reply and the file are settled before the status changes, because a listener
    // may read retryHelps() or call start() right away.
    m_retryHelps = retryHelps;
    detachReply();
    m_file.close();
    m_status.setValue(DownloadStatus::failed);
}

void DownloadTask::detachReply()
{
    if (!m_reply)
        return;
    QNetworkReply *reply = m_reply;
    // abort() emits finished at once; clearing the pointer and disconnecting first keeps it from
    // re-entering onFinished(). Deletion is deferred because the caller may be inside one of the
    // reply's signals.
    m_reply = nullptr;
    disconnect(reply, nullptr, this, nullptr);
    reply->abort();
    reply->deleteLater();
}

DownloadManager::DownloadManager(QNetworkAccessManager &network, QObject *parent)
    : QObject(parent), m_network(network), m_silenceMs(defaultSilenceMs)
{
}

bool DownloadManager::addDownload(const QString &url, const QString &targetPath)
{
    const QUrl address(url);
    if (!address.isValid() || (address.scheme() != QLatin1String("http") && address.scheme() != QLatin1String("https")))
        return false;
    if (DownloadTask *old = task(url)) {
        // The old task is cancelled before the new one starts: with the same target both would use
        // the same part file.
        m_tasks.remove(url);
        old->cancel();
        old->deleteLater();
    }
    auto *created = new DownloadTask(m_network, url, targetPath, this);
    created->setSilenceLimit(m_silenceMs);
    m_tasks.insert(url, created);
    // A part left on disk would make start() resume; without it the download begins at byte 0.
    QFile::remove(created->partPath());
    created->start();
    // True even if start() failed at once, for example on an unwritable part; the task's status
    // tells that.
    return true;
}

DownloadTask *DownloadManager::task(const QString &url) const
{
    // Null for an unknown address, and also for a task that has been destroyed, since the map
    // holds QPointers.
    return m_tasks.value(url);
}

void DownloadManager::pause(const QString &url)
{
    if (DownloadTask *t = task(url))
        t->pause();
}

void DownloadManager::resume(const QString &url)
{
    DownloadTask *t = task(url);
    if (!t)
        return;
    const DownloadStatus status = t->status().value();
    // A running task is left alone.
    if (status == DownloadStatus::paused || status == DownloadStatus::failed || status == DownloadStatus::completed)
        t->start();
}

void DownloadManager::cancel(const QString &url)
{
    DownloadTask *t = task(url);
    if (!t)
        return;
    // Forgotten before it is cancelled, so a listener to canceled no longer finds it under this
    // address.
    m_tasks.remove(url);
    t->cancel();
    t->deleteLater();
}
