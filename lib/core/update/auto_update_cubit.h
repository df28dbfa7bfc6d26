#pragma once
#include "auto_update_state.h"
#include "update_manifest.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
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
    // Marks the download failed with `text` as the status line; only retry remains.
    void pauseDownloadWithError(const QString &text);
    // Continues the download, unless the platform reports no connection.
    QCoro::Task<> resumeDownload();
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
    void emitState(const AutoUpdateStateChanges &changes);
    void addListenerForConnection();
    QCoro::Task<> onConnectionLost();
    void followTask();
    void onDownloadCompleted();
    QCoro::Task<bool> verifyArchive(QString archivePath);
    // The new version cannot be handed over: the current one keeps running, only retry remains.
    void refuseHandOver(const QString &why);
    QString downloadsFolder() const;

    AppScope &m_scope;
    DownloadManager &m_downloads;
    QPointer<DownloadTask> m_followed;
    AutoUpdateState m_state;
    bool m_watchingConnection = false;
    // Files unpacked from the last archive whose signature verified; only these may be opened.
    QSet<QString> m_verifiedFiles;
};
