#include "auto_update_cubit.h"

#include "app_scope.h"
#include "archive_unpacker.h"
#include "core/text_error.h"
#include "download_manager.h"
#include "platform/connectivity.h"
#include "platform/plugin_registry.h"
#include "platform/standard_directories.h"
#include "platform/url_launcher.h"
#include "platform/window_manager.h"
#include "update_signature.h"

#include <QCoroNetworkReply>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardPaths>
#include <memory>

namespace {

const QString manifestPath = QStringLiteral("/frontend/web/tolvik.xml");
const QString archiveName = QStringLiteral("updateFile.zip");
const QString folderName = QStringLiteral("updateFile");
constexpr int manifestTimeoutMs = 30000;
constexpr qint64 signatureLimit = 4096;

struct ReplyDeleter {
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};
using ReplyPtr = std::unique_ptr<QNetworkReply, ReplyDeleter>;

// The app's one download manager lives as long as the scope.
DownloadManager &sharedDownloadManager(AppScope &scope)
{
    if (auto *manager = scope.findChild<DownloadManager *>(QString(), Qt::FindDirectChildrenOnly))
        return *manager;
    return *new DownloadManager(scope.network(), &scope);
}

// The detached signature sits beside the archive: the same address with ".sig" after its path.
QUrl signatureUrlOf(const QString &archiveUrl)
{
    QUrl url(archiveUrl);
    url.setPath(url.path() + QStringLiteral(".sig"));
    return url;
}

} // namespace

AutoUpdateCubit::AutoUpdateCubit(AppScope &scope, QObject *parent)
    : QObject(parent), m_scope(scope), m_downloads(sharedDownloadManager(scope))
{
}

void AutoUpdateCubit::emitState(const AutoUpdateStateChanges &changes)
{
    AutoUpdateState next = m_state.copyWith(changes);
    if (next == m_state)
        return;
    m_state = std::move(next);
    emit stateChanged(m_state);
}

void AutoUpdateCubit::checkUpdate()
{
    if (!m_watchingConnection) {
        m_watchingConnection = true;
        addListenerForConnection();
    }
    checkForNewUpdate();
}

void AutoUpdateCubit::addListenerForConnection()
{
    auto *connectivity = m_scope.plugins().find<Connectivity>();
    if (!connectivity)
        return;
    connect(connectivity, &Connectivity::onlineChanged, this, [this](bool online) {
        if (!online)
            onConnectionLost();
    });
}

QCoro::Task<> AutoUpdateCubit::onConnectionLost()
{
    QPointer<AutoUpdateCubit> self(this);
    co_await pauseDownload();
    if (self)
        pauseDownloadWithError(m_scope.langKey().noInternetConnectionTryAgain());
}

QCoro::Task<> AutoUpdateCubit::checkForNewUpdate()
{
    try {
        co_await isNewUpdate();
    } catch (const std::exception &error) {
        qDebug().noquote() << "update check failed:" << error.what();
    }
}

QCoro::Task<> AutoUpdateCubit::isNewUpdate()
{
    QPointer<AutoUpdateCubit> self(this);
    const std::optional<UpdateManifest> manifest = co_await getDataXml();
    if (!self || !manifest)
        co_return;
    if (!manifest->offersUpdate()) {
        qDebug().noquote() << "update check: version" << runningVersion << "is current";
        co_return;
    }
    emitState({.fileName = manifest->fileName, .isForce = manifest->isForce, .urlDownload = manifest->url});
    showDialog(DialogType::showUpdateDialog);
}

QCoro::Task<std::optional<UpdateManifest>> AutoUpdateCubit::getDataXml()
{
    const QString base = m_scope.settings().updateBaseUrl;
    if (base.isEmpty()) {
        qDebug().noquote() << "update check: no update server configured";
        co_return std::nullopt;
    }
    QNetworkRequest request(serviceUrl(base, manifestPath));
    request.setTransferTimeout(manifestTimeoutMs);
    ReplyPtr reply(m_scope.network().get(request));
    co_await qCoro(reply.get()).waitForFinished();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status != 200) {
        qDebug().noquote() << "update check: manifest not fetched:" << status << reply->errorString();
        co_return std::nullopt;
    }
    try {
        co_return parseUpdateManifest(reply->readAll());
    } catch (const TextError &error) {
        qDebug().noquote() << "update check:" << error.text();
        co_return std::nullopt;
    }
}

void AutoUpdateCubit::showDialog(DialogType dialogType)
{
    emitState({.dialogType = dialogType});
}

void AutoUpdateCubit::restDialog()
{
    emitState({.dialogType = DialogType::init});
}

void AutoUpdateCubit::startDownloadFile()
{
    emitState({.dialogType = DialogType::showUpdateDialog, .fieldDownload = false, .isDoneDownload = false,
               .isPauseDownload = false, .stepOfUpdate = QString()});
    m_state.progressDownload->setValue(0);
    downloadFile();
}

QString AutoUpdateCubit::downloadsFolder() const
{
    if (auto *directories = m_scope.plugins().find<StandardDirectories>()) {
        const QString downloads = directories->downloads();
        return downloads.isEmpty() ? directories->documents() : downloads;
    }
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return downloads.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) : downloads;
}

QString AutoUpdateCubit::archivePath() const
{
    return QDir(downloadsFolder()).filePath(archiveName);
}

QString AutoUpdateCubit::unpackFolder() const
{
    return QDir(downloadsFolder()).filePath(folderName);
}

QCoro::Task<> AutoUpdateCubit::downloadFile()
{
    const QString target = archivePath();
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
        QFile::remove(target);
    emitState({.fieldDownload = false, .isPauseDownload = false});
    showDialog(DialogType::showDownloadDialog);
    if (m_followed) {
        disconnect(&m_followed->progress(), nullptr, this, nullptr);
        disconnect(&m_followed->status(), nullptr, this, nullptr);
    }
    m_downloads.addDownload(m_state.urlDownload, target);
    m_followed = m_downloads.task(m_state.urlDownload);
    if (!m_followed) {
        emitState({.fieldDownload = true, .isPauseDownload = true, .stepOfUpdate = m_scope.langKey().errorOccurred()});
        co_return;
    }
    followTask();
}

void AutoUpdateCubit::followTask()
{
    connect(&m_followed->progress(), &RealNotifier::changed, this, [this](double progress) {
        const QString downloading = m_scope.langKey().downloadingUpdates();
        if (m_state.stepOfUpdate != downloading)
            emitState({.stepOfUpdate = downloading});
        if (m_state.isPauseDownload)
            emitState({.fieldDownload = false, .isPauseDownload = false, .stepOfUpdate = downloading});
        m_state.progressDownload->setValue(progress * 100);
    });
    connect(&m_followed->status(), &DownloadStatusNotifier::changed, this, [this](DownloadStatus status) {
        if (status == DownloadStatus::completed)
            onDownloadCompleted();
        else if (status == DownloadStatus::failed)
            pauseDownloadWithError(m_scope.langKey().errorOccurred());
    });
}

void AutoUpdateCubit::onDownloadCompleted()
{
    emitState({.fieldDownload = false, .isDoneDownload = true, .isPauseDownload = false,
               .stepOfUpdate = m_scope.langKey().extractingFiles()});
    extractFile(archivePath(), m_state.fileName);
}

QCoro::Task<> AutoUpdateCubit::pauseDownload()
{
    if (!m_state.isPauseDownload)
        m_downloads.pause(m_state.urlDownload);
    emitState({.isPauseDownload = true, .stepOfUpdate = m_scope.langKey().pause()});
    co_return;
}

void AutoUpdateCubit::pauseDownloadWithError(const QString &text)
{
    emitState({.fieldDownload = true, .isPauseDownload = true, .stepOfUpdate = text});
}

QCoro::Task<> AutoUpdateCubit::resumeDownload()
{
    QPointer<AutoUpdateCubit> self(this);
    const bool online = co_await checkConnection();
    if (!self || !online)
        co_return;
    emitState({.fieldDownload = false, .isPauseDownload = false, .stepOfUpdate = m_scope.langKey().downloadingUpdates()});
    m_downloads.resume(m_state.urlDownload);
}

void AutoUpdateCubit::refreshDownload()
{
    emitState({.fieldDownload = false, .isDoneDownload = false, .isPauseDownload = true,
               .stepOfUpdate = m_scope.langKey().downloadingUpdates()});
    m_state.progressDownload->setValue(0);
    resumeDownload();
}

QCoro::Task<> AutoUpdateCubit::cancelUpdate()
{
    m_downloads.cancel(m_state.urlDownload);
    showDialog(DialogType::loaded);
    co_return;
}

QCoro::Task<bool> AutoUpdateCubit::checkConnection()
{
    auto *connectivity = m_scope.plugins().find<Connectivity>();
    co_return !connectivity || connectivity->isOnline();
}

QCoro::Task<bool> AutoUpdateCubit::verifyArchive(QString archivePath)
{
    const QString identity = m_scope.settings().updatePublisherIdentity;
    if (identity.trimmed().isEmpty()) {
        qDebug().noquote() << "update: no publisher identity configured; the update is not opened";
        co_return false;
    }
    QNetworkRequest request(signatureUrlOf(m_state.urlDownload));
    request.setTransferTimeout(manifestTimeoutMs);
    ReplyPtr reply(m_scope.network().get(request));
    co_await qCoro(reply.get()).waitForFinished();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status != 200) {
        qDebug().noquote() << "update: no signature for the archive:" << status << reply->errorString();
        co_return false;
    }
    const QByteArray signature = reply->read(signatureLimit);
    if (!UpdateSignature::verifyFile(archivePath, signature, identity)) {
        qDebug().noquote() << "update: the archive's signature does not verify";
        co_return false;
    }
    co_return true;
}

QCoro::Task<> AutoUpdateCubit::extractFile(QString archivePath, QString fileName)
{
    QPointer<AutoUpdateCubit> self(this);
    m_verifiedFiles.clear();
    const bool verified = co_await verifyArchive(archivePath);
    if (!self)
        co_return;
    if (!verified) {
        QFile::remove(archivePath);
        refuseHandOver(QStringLiteral("the archive is not signed by the publisher"));
        co_return;
    }
    const QString folder = unpackFolder();
    const UnpackResult result = unpackArchive(archivePath, folder, [this](const QString &outputPath) {
        emitState({.stepOfUpdate = m_scope.langKey().fileExtracted(baseNameWithoutExtension(outputPath))});
    });
    for (const QString &skipped : result.skipped)
        qDebug().noquote() << "update: archive entry left out:" << skipped;
    if (!result.opened) {
        refuseHandOver(QStringLiteral("the archive cannot be read"));
        co_return;
    }
    for (const QString &written : result.written)
        m_verifiedFiles.insert(QDir::cleanPath(written));
    co_await doneUpdate(QDir(folder).filePath(fileName.trimmed()));
}

QCoro::Task<> AutoUpdateCubit::doneUpdate(QString path)
{
    const QString file = QDir::cleanPath(path);
    const QFileInfo info(file);
    if (!m_verifiedFiles.contains(file) || info.isSymLink() || !info.isFile()) {
        refuseHandOver(QStringLiteral("the archive holds no file %1").arg(info.fileName()));
        co_return;
    }
    auto *launcher = m_scope.plugins().find<UrlLauncher>();
    if (!launcher) {
        refuseHandOver(QStringLiteral("no way to open files here"));
        co_return;
    }
    if (launcher->launch(QUrl::fromLocalFile(file))) {
        if (auto *windows = m_scope.plugins().find<WindowManager>())
            windows->close();
        co_return;
    }
    QUrl plainPath;
    plainPath.setPath(file);
    launcher->launch(plainPath);
}

void AutoUpdateCubit::refuseHandOver(const QString &why)
{
    qDebug().noquote() << "update: not opening the new version:" << why;
    m_verifiedFiles.clear();
    emitState({.fieldDownload = true, .isDoneDownload = false, .isPauseDownload = true,
               .stepOfUpdate = m_scope.langKey().errorOccurred()});
}
