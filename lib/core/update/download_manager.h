#pragma once
#include "core/real_notifier.h"

#include <QFile>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

enum class DownloadStatus { enqueued, running, paused, completed, failed, canceled };

// The status of a download; setting the status it already has is silent.
class DownloadStatusNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    DownloadStatus value() const { return m_value; }
    void setValue(DownloadStatus value)
    {
        if (value == m_value)
            return;
        m_value = value;
        emit changed(m_value);
    }

signals:
    void changed(DownloadStatus status);

private:
    DownloadStatus m_value = DownloadStatus::enqueued;
};

// One download to a target file. The bytes arrive in "<target>.part", which a pause or a failure keeps
// so the next start continues where it stopped; the target appears only once the whole body is there.
class DownloadTask : public QObject {
    Q_OBJECT
public:
    DownloadTask(QNetworkAccessManager &network, QString url, QString targetPath, QObject *parent = nullptr);
    ~DownloadTask() override;

    const QString &url() const { return m_url; }
    const QString &targetPath() const { return m_targetPath; }
    QString partPath() const { return m_targetPath + QStringLiteral(".part"); }
    // 0 to 1; unknown totals leave it where it is.
    RealNotifier &progress() { return m_progress; }
    DownloadStatusNotifier &status() { return m_status; }

    // Starts, or continues from the part on disk with a Range request.
    void start();
    void pause();
    // Stops and removes the part on disk.
    void cancel();
    // After a failure: whether starting again may get further (a dropped or silent connection, a server
    // in trouble) or not (a refusal such as 404, a file that cannot be written).
    bool retryHelps() const { return m_retryHelps; }
    // The longest silence between bytes before the transfer counts as dropped.
    void setSilenceLimit(int ms) { m_silenceMs = ms; }

private:
    void request(qint64 offset);
    void onReadyRead();
    void onFinished();
    // Checks the answer's status and range once its head is there; false when the transfer cannot go on.
    bool acceptHead();
    bool store(const QByteArray &data);
    void detachReply();
    void fail(const QString &why, bool retryHelps);
    void restartFromZero();

    QNetworkAccessManager &m_network;
    QString m_url;
    QString m_targetPath;
    RealNotifier m_progress;
    DownloadStatusNotifier m_status;
    QFile m_file;
    QPointer<QNetworkReply> m_reply;
    qint64 m_offset = 0;
    qint64 m_received = 0;
    qint64 m_total = -1;
    enum class Head { unchecked, accepted, rejected };
    Head m_head = Head::unchecked;
    bool m_retryHelps = true;
    int m_silenceMs;
};

// The app's downloads, keyed by address.
class DownloadManager : public QObject {
    Q_OBJECT
public:
    explicit DownloadManager(QNetworkAccessManager &network, QObject *parent = nullptr);

    // Registers a download of `url` to `targetPath` and starts it from the beginning; a download of the same
    // address that was there before is dropped. False for an address that cannot be downloaded.
    bool addDownload(const QString &url, const QString &targetPath);
    DownloadTask *task(const QString &url) const;
    void pause(const QString &url);
    // Continues a paused or failed download; a completed one starts over.
    void resume(const QString &url);
    // Stops the download, removes its part on disk and forgets it.
    void cancel(const QString &url);
    // For downloads added from now on.
    void setSilenceLimit(int ms) { m_silenceMs = ms; }

private:
    QNetworkAccessManager &m_network;
    int m_silenceMs;
    QMap<QString, QPointer<DownloadTask>> m_tasks;
};
