#pragma once
#include "auto_update_state.h"
#include "update_limits.h"
#include "update_manifest.h"

#include <QCoroTask>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <atomic>
#include <memory>
#include <optional>

class AppScope;
class DownloadManager;
class DownloadTask;

// The updater: reads the update server's manifest, offers a newer version, downloads the archive with
// pause, resume, retry and cancel, checks the publisher's signature, unpacks it and opens the new version.
class AutoUpdateCubit : public QObject {
    Q_OBJECT
public:
    explicit AutoUpdateCubit(AppScope &scope, QObject *parent = nullptr);
    // Stops an unpacking in progress and waits for it: nothing it writes outlives the updater.
    ~AutoUpdateCubit() override;

    // Caps and time limits; the defaults suit the real server, tests narrow them.
    void setLimits(const UpdateLimits &limits);

    const AutoUpdateState &state() const { return m_state; }

    // Starts the reachability watch (first call only) and the check for a new version.
    void checkUpdate();
    QCoro::Task<> checkForNewUpdate();
    // Offers the update when the manifest names a version other than the running one.
    QCoro::Task<> isNewUpdate();
    // The manifest, or nothing (logged) when it cannot be fetched or read.
    QCoro::Task<std::optional<UpdateManifest>> getDataXml();
    void showDialog(DialogType dialogType);
    // The screen closed an updater dialog.
    void restDialog();

    void startDownloadFile();
    QCoro::Task<> downloadFile();
    QCoro::Task<> pauseDownload();
    // Marks the download failed with `text` as the status line; retry and cancel remain.
    void pauseDownloadWithError(const QString &text);
    // Continues the download, unless the platform reports no connection; a whole archive is only checked.
    QCoro::Task<> resumeDownload();
    // Starts a failed download again; a complete archive is not fetched again, only checked.
    void refreshDownload();
    QCoro::Task<> cancelUpdate();
    QCoro::Task<bool> checkConnection();
    // Checks the archive's signature, unpacks it and hands over to `fileName` inside it.
    QCoro::Task<> extractFile(QString archivePath, QString fileName);
    // Opens an unpacked file of a verified archive and closes the window.
    QCoro::Task<> doneUpdate(QString path);

    // Downloads (Downloads, else documents): the archive and the folder it is unpacked into.
    QString archivePath() const;
    QString unpackFolder() const;

signals:
    void stateChanged(const AutoUpdateState &state);

private:
    enum class SignatureCheck { verified, refused, unreachable };

    void emitState(const AutoUpdateStateChanges &changes);
    bool hasUsableIdentity() const;
    void addListenerForConnection();
    QCoro::Task<> onConnectionLost();
    void followTask();
    void onDownloadFailed();
    void onDownloadCompleted();
    QCoro::Task<SignatureCheck> verifyArchive(QString archivePath);
    // Unpacks on a worker thread; the status line follows each file on this thread.
    QCoro::Task<UnpackResult> unpackInBackground(QString archivePath, QString folder);
    // The new version cannot be handed over and retrying will not change that: the current one keeps
    // running, the dialog says `text` and offers only to close.
    void refuseHandOver(const QString &why, const QString &text);
    QString downloadsFolder() const;

    AppScope &m_scope;
    DownloadManager &m_downloads;
    QPointer<DownloadTask> m_followed;
    AutoUpdateState m_state;
    UpdateLimits m_limits;
    bool m_watchingConnection = false;
    // The archive is whole on disk: a retry checks it again instead of fetching it.
    bool m_archiveComplete = false;
    QFuture<QString> m_unpacking;
    std::shared_ptr<std::atomic_bool> m_stopUnpacking = std::make_shared<std::atomic_bool>(false);
    // Files unpacked from the last archive whose signature verified; only these may be opened.
    QSet<QString> m_verifiedFiles;
};
