/*
 * Takes an update from the manifest check through download, signature check and unpacking to
 * opening the new file. `checkUpdate` offers a newer version, `startDownloadFile` begins the
 * download, and the followed task's signals lead on to `extractFile` and `doneUpdate`. Listeners
 * follow it through `m_state`, changed by `emitState`, and through the separate progress notifier.
 * `m_archiveComplete` remembers that the archive is whole, so a retry can skip the download;
 * `m_verifiedFiles` limits what may be opened to files just unpacked. Coroutines here outlive
 * their callers, so they check that the cubit still exists after waiting.
 */
#include "auto_update_cubit.h"

#include "app_scope.h"
#include "archive_unpacker.h"
#include "capped_fetch.h"
#include "core/text_error.h"
#include "download_manager.h"
#include "platform/connectivity.h"
#include "platform/plugin_registry.h"
#include "platform/standard_directories.h"
#include "platform/url_launcher.h"
#include "platform/window_manager.h"
#include "update_signature.h"

#include <QCoroFuture>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPromise>
#include <QStandardPaths>
#include <QThreadPool>

namespace {

const QString manifestPath = QStringLiteral("/frontend/web/tolvik.xml");
const QString archiveName = QStringLiteral("updateFile.zip");
const QString folderName = QStringLiteral("updateFile");

// The app's one download manager lives as long as the scope.
DownloadManager &sharedDownloadManager(AppScope &scope)
{
    // Searched among the scope's direct children, where the line below puts a new manager, so a
    // later cubit finds the same one with its downloads.
    if (auto *manager = scope.findChild<DownloadManager *>(QString(), Qt::FindDirectChildrenOnly))
        return *manager;
    return *new DownloadManager(scope.network(), &scope);
}

// The detached signature sits beside the archive: the same address with ".sig" after its path.
QUrl signatureUrlOf(const QString &archiveUrl)
{
    // Only the path changes and a query stays behind it: "/a/app.zip?v=2" becomes
    // "/a/app.zip.sig?v=2".
    QUrl url(archiveUrl);
    url.setPath(url.path() + QStringLiteral(".sig"));
    return url;
}

} // namespace

AutoUpdateCubit::AutoUpdateCubit(AppScope &scope, QObject *parent)
    : QObject(parent), m_scope(scope), m_downloads(sharedDownloadManager(scope))
{
    m_downloads.setSilenceLimit(m_limits.downloadSilenceMs);
}

AutoUpdateCubit::~AutoUpdateCubit()
{
    // The flag is raised before the wait, so the unpacking ends early instead of running through
    // the whole archive. When nothing was ever unpacked, the wait returns at once.
    m_stopUnpacking->store(true);
    m_unpacking.waitForFinished();
}

void AutoUpdateCubit::setLimits(const UpdateLimits &limits)
{
    m_limits = limits;
    // The manager is shared, so this limit reaches beyond this cubit. The other limits are read
    // when a fetch or an unpacking begins.
    m_downloads.setSilenceLimit(limits.downloadSilenceMs);
}

// Changes only the fields named in `changes`. An unchanged state sends no signal, and the new
// state is stored before the signal, so a listener that reads it back sees the new one.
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
    // Connected once however often the check is asked for; a second connection would handle each
    // loss twice.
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
    // Checking and unpacking a whole archive needs no connection; a final failure stays what it is.
    if (m_state.isDoneDownload || m_state.isFinalFailure)
        co_return;
    // The cubit can be destroyed while a coroutine waits; the pointer then turns null and members
    // must not be touched.
    QPointer<AutoUpdateCubit> self(this);
    // `pauseDownload` sets the plain pause text, so the error text has to come after it.
    co_await pauseDownload();
    if (self)
        pauseDownloadWithError(m_scope.langKey().noInternetConnectionTryAgain());
}

// `checkUpdate` does not wait for this task, so an exception is caught and logged here; no caller
// would receive it.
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
    // An empty manifest means there is nothing to offer; `getDataXml` has already logged the
    // reason.
    if (!self || !manifest)
        co_return;
    if (!manifest->offersUpdate()) {
        qDebug().noquote() << "update check: version" << runningVersion << "is current";
        co_return;
    }
    // Name, address and force flag are set before the dialog is asked for, so it opens on complete
    // data.
    emitState({.fileName = manifest->fileName, .isForce = manifest->isForce, .urlDownload = manifest->url});
    showDialog(DialogType::showUpdateDialog);
}

bool AutoUpdateCubit::hasUsableIdentity() const
{
    return UpdateSignature::isUsableIdentity(m_scope.settings().updatePublisherIdentity);
}

// Gives nothing when no server is set, the key is unusable, the fetch fails or the manifest cannot
// be parsed. These cases are logged and not shown to the user, who has not asked for anything yet.
QCoro::Task<std::optional<UpdateManifest>> AutoUpdateCubit::getDataXml()
{
    const QString base = m_scope.settings().updateBaseUrl;
    if (base.isEmpty()) {
        qDebug().noquote() << "update check: no update server configured";
        co_return std::nullopt;
    }
    // Without the publisher's key no update could ever be checked: offering one would only lead nowhere.
    if (!hasUsableIdentity()) {
        qWarning().noquote() << "update check skipped: updatePublisherIdentity is missing or is not a public key";
        co_return std::nullopt;
    }
    const CappedFetch fetched = co_await fetchCapped(m_scope.network(), serviceUrl(base, manifestPath), m_limits.manifestBytes,
                                                     m_limits.fetchSilenceMs, m_limits.fetchTotalMs);
    if (!fetched.ok()) {
        // A broken limit is worth a warning; being offline is not.
        if (fetched.outcome == CappedFetch::Outcome::tooLarge || fetched.outcome == CappedFetch::Outcome::timedOut)
            qWarning().noquote() << "update check: manifest not read:" << fetched.detail;
        else
            qDebug().noquote() << "update check: manifest not read:" << fetched.detail;
        co_return std::nullopt;
    }
    try {
        co_return parseUpdateManifest(fetched.body);
    } catch (const TextError &error) {
        qDebug().noquote() << "update check:" << error.text();
        co_return std::nullopt;
    }
}

void AutoUpdateCubit::showDialog(DialogType dialogType)
{
    emitState({.dialogType = dialogType});
}

// Going back to init makes the next request for the same dialog a change again; `emitState` would
// drop a repeated one.
void AutoUpdateCubit::restDialog()
{
    emitState({.dialogType = DialogType::init});
}

void AutoUpdateCubit::startDownloadFile()
{
    // Clears what an earlier attempt left, including a final failure and its text. The percentage
    // lives in its own notifier and is reset separately.
    emitState({.dialogType = DialogType::showUpdateDialog, .fieldDownload = false, .isDoneDownload = false,
               .isFinalFailure = false, .isPauseDownload = false, .stepOfUpdate = QString()});
    m_state.progressDownload->setValue(0);
    downloadFile();
}

QString AutoUpdateCubit::downloadsFolder() const
{
    // When the plugin exists its answer is used, with its documents folder as the fallback; the Qt
    // locations serve only when there is no plugin.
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
    // `exists` follows links and is false for a link whose target is gone, hence the second test.
    // `remove` takes away the link itself, not what it points to.
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
        QFile::remove(target);
    // The old archive has just been removed, so a retry must not take the shortcut in
    // `resumeDownload`.
    m_archiveComplete = false;
    emitState({.fieldDownload = false, .isFinalFailure = false, .isPauseDownload = false});
    showDialog(DialogType::showDownloadDialog);
    // Drops the earlier task's signals before following the new one; otherwise an old download
    // could still move the state, or one task could be heard twice.
    if (m_followed) {
        disconnect(&m_followed->progress(), nullptr, this, nullptr);
        disconnect(&m_followed->status(), nullptr, this, nullptr);
    }
    m_downloads.addDownload(m_state.urlDownload, target);
    m_followed = m_downloads.task(m_state.urlDownload);
    // Without a task there is no download to follow or resume, so the failure is marked final.
    if (!m_followed) {
        emitState({.fieldDownload = true, .isFinalFailure = true, .isPauseDownload = true,
                   .stepOfUpdate = m_scope.langKey().errorOccurred()});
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
        // Progress that arrives while the state says paused shows the download is moving again, so
        // the pause and error marks are lifted.
        if (m_state.isPauseDownload)
            emitState({.fieldDownload = false, .isPauseDownload = false, .stepOfUpdate = downloading});
        // The task reports a fraction and the notifier holds a percentage: 0.25 becomes 25.
        m_state.progressDownload->setValue(progress * 100);
    });
    connect(&m_followed->status(), &DownloadStatusNotifier::changed, this, [this](DownloadStatus status) {
        if (status == DownloadStatus::completed)
            onDownloadCompleted();
        else if (status == DownloadStatus::failed)
            onDownloadFailed();
    });
}

void AutoUpdateCubit::onDownloadFailed()
{
    // When a retry cannot help, the failure is final, and `onConnectionLost` will then leave its
    // text alone. Other failures end as a pause that can be resumed.
    if (m_followed && !m_followed->retryHelps()) {
        emitState({.fieldDownload = true, .isFinalFailure = true, .isPauseDownload = true,
                   .stepOfUpdate = m_scope.langKey().errorOccurred()});
        return;
    }
    pauseDownloadWithError(m_scope.langKey().errorOccurred());
}

void AutoUpdateCubit::onDownloadCompleted()
{
    // Set before the signature check, so that if only the check fails for want of a connection,
    // the retry starts from the archive on disk.
    m_archiveComplete = true;
    emitState({.fieldDownload = false, .isDoneDownload = true, .isPauseDownload = false,
               .stepOfUpdate = m_scope.langKey().extractingFiles()});
    extractFile(archivePath(), m_state.fileName);
}

QCoro::Task<> AutoUpdateCubit::pauseDownload()
{
    // The manager is told only on the first pause; the state below is set each time, which puts
    // the plain pause text back over an error.
    if (!m_state.isPauseDownload)
        m_downloads.pause(m_state.urlDownload);
    emitState({.isPauseDownload = true, .stepOfUpdate = m_scope.langKey().pause()});
    co_return;
}

void AutoUpdateCubit::pauseDownloadWithError(const QString &text)
{
    // Marks an error that can be retried: failed and paused, but not final.
    emitState({.fieldDownload = true, .isFinalFailure = false, .isPauseDownload = true, .stepOfUpdate = text});
}

QCoro::Task<> AutoUpdateCubit::resumeDownload()
{
    QPointer<AutoUpdateCubit> self(this);
    const bool online = co_await checkConnection();
    // Offline, the state stays as it was, so an error text already shown remains.
    if (!self || !online)
        co_return;
    emitState({.fieldDownload = false, .isFinalFailure = false, .isPauseDownload = false,
               .stepOfUpdate = m_scope.langKey().downloadingUpdates()});
    // The flag alone is not enough, because the file may have been removed from the folder in the
    // meantime.
    if (m_archiveComplete && QFileInfo::exists(archivePath())) {
        // Only the check after the download failed: the archive on disk is whole.
        m_state.progressDownload->setValue(100);
        onDownloadCompleted();
        co_return;
    }
    m_downloads.resume(m_state.urlDownload);
}

void AutoUpdateCubit::refreshDownload()
{
    // Marked as paused until `resumeDownload` finds a connection; without one the update simply
    // rests in the paused state.
    emitState({.fieldDownload = false, .isDoneDownload = false, .isFinalFailure = false, .isPauseDownload = true,
               .stepOfUpdate = m_scope.langKey().downloadingUpdates()});
    // A complete archive needs only its check again, so its percentage is not set back to zero.
    if (!m_archiveComplete)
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
    // Without a connectivity plugin the app counts as online, or a paused download could never be
    // resumed there.
    co_return !connectivity || connectivity->isOnline();
}

// Sorts the outcome by what the caller should do with the archive: `verified` goes on to
// unpacking, `unreachable` keeps it for another try, and `refused` removes it. The path is taken
// by value because the coroutine still needs it after the wait.
QCoro::Task<AutoUpdateCubit::SignatureCheck> AutoUpdateCubit::verifyArchive(QString archivePath)
{
    const QString identity = m_scope.settings().updatePublisherIdentity;
    if (!hasUsableIdentity()) {
        qWarning().noquote() << "update: updatePublisherIdentity is missing or is not a public key; the update is not opened";
        co_return SignatureCheck::refused;
    }
    QPointer<AutoUpdateCubit> self(this);
    const CappedFetch fetched = co_await fetchCapped(m_scope.network(), signatureUrlOf(m_state.urlDownload), m_limits.signatureBytes,
                                                     m_limits.fetchSilenceMs, m_limits.fetchTotalMs);
    // The value does not matter here: `extractFile` finds the cubit gone as well and stops before
    // looking at it.
    if (!self)
        co_return SignatureCheck::unreachable;
    if (!fetched.ok()) {
        if (fetched.outcome == CappedFetch::Outcome::tooLarge || fetched.outcome == CappedFetch::Outcome::timedOut)
            qWarning().noquote() << "update: the archive's signature not read:" << fetched.detail;
        else
            qDebug().noquote() << "update: the archive's signature not read:" << fetched.detail;
        // A passing network trouble must not cost the user the downloaded archive; a failure that
        // a retry cannot mend counts as a refusal.
        co_return fetched.retryHelps() ? SignatureCheck::unreachable : SignatureCheck::refused;
    }
    if (!UpdateSignature::verifyFile(archivePath, fetched.body, identity)) {
        qDebug().noquote() << "update: the archive's signature does not verify";
        co_return SignatureCheck::refused;
    }
    co_return SignatureCheck::verified;
}

QCoro::Task<> AutoUpdateCubit::extractFile(QString archivePath, QString fileName)
{
    if (m_unpacking.isRunning())
        co_return;
    QPointer<AutoUpdateCubit> self(this);
    // Forgets the previous unpacking first, so its files cannot be opened on the strength of an
    // earlier check.
    m_verifiedFiles.clear();
    const SignatureCheck check = co_await verifyArchive(archivePath);
    if (!self)
        co_return;
    if (check == SignatureCheck::unreachable) {
        // The archive is whole and stays; a retry fetches only the signature again.
        emitState({.fieldDownload = true, .isDoneDownload = false, .isFinalFailure = false, .isPauseDownload = true,
                   .stepOfUpdate = m_scope.langKey().errorOccurred()});
        co_return;
    }
    if (check == SignatureCheck::refused) {
        // The archive and its flag go together: with the flag left set, the state would claim a
        // whole archive that is no longer there.
        QFile::remove(archivePath);
        m_archiveComplete = false;
        refuseHandOver(QStringLiteral("the archive is not signed by the publisher"), m_scope.langKey().errorOccurred());
        co_return;
    }
    const QString folder = unpackFolder();
    const UnpackResult result = co_await unpackInBackground(archivePath, folder);
    if (!self)
        co_return;
    for (const QString &skipped : result.skipped)
        qDebug().noquote() << "update: archive entry left out:" << skipped;
    // Tested before `opened`, so the log names the limit or link that ruled the archive out.
    if (!result.refused.isEmpty()) {
        refuseHandOver(QStringLiteral("the archive is refused: %1").arg(result.refused), m_scope.langKey().errorOccurred());
        co_return;
    }
    if (!result.opened) {
        refuseHandOver(QStringLiteral("the archive cannot be read"), m_scope.langKey().errorOccurred());
        co_return;
    }
    // Stored in clean form because `doneUpdate` looks paths up in clean form: "x/./setup" and
    // "x/setup" must match.
    for (const QString &written : result.written)
        m_verifiedFiles.insert(QDir::cleanPath(written));
    // The name comes from the manifest and need not match an entry. "../setup", for example,
    // cleans to a path beside the unpack folder, which is not among the files written, and
    // `doneUpdate` refuses it.
    co_await doneUpdate(QDir(folder).filePath(fileName.trimmed()));
}

// Unpacks on the global thread pool while this thread shows each file's name. The names travel as
// results of the promise; the final result travels in `outcome`, which is read only after the
// future has ended.
QCoro::Task<UnpackResult> AutoUpdateCubit::unpackInBackground(QString archivePath, QString folder)
{
    auto promise = std::make_shared<QPromise<QString>>();
    auto outcome = std::make_shared<UnpackResult>();
    const QFuture<QString> files = promise->future();
    auto *watcher = new QFutureWatcher<QString>(this);
    // Counts the files already announced, shared by the watcher's handler and the last call below.
    // With three files and two announced by the watcher, the last call announces only the third.
    auto shown = std::make_shared<int>(0);
    const auto showExtracted = [this, files, shown](int upTo) {
        for (; *shown < upTo; ++*shown)
            emitState({.stepOfUpdate = m_scope.langKey().fileExtracted(baseNameWithoutExtension(files.resultAt(*shown)))});
    };
    connect(watcher, &QFutureWatcherBase::resultReadyAt, this, [showExtracted](int index) { showExtracted(index + 1); });
    watcher->setFuture(files);
    m_stopUnpacking->store(false);
    // Started here and not on the pool thread, so `m_unpacking` counts as running even before a
    // pool thread is free.
    promise->start();
    m_unpacking = files;
    // The work holds copies and shared pointers and does not touch the cubit.
    QThreadPool::globalInstance()->start([promise, outcome, archivePath, folder, limits = m_limits.unpack,
                                          stop = m_stopUnpacking] {
        *outcome = unpackArchive(archivePath, folder, [&promise](const QString &path) { promise->addResult(path); },
                                 limits, stop.get());
        // Must follow the write to `*outcome`: the end of the future is what lets the waiting
        // coroutine read it.
        promise->finish();
    });
    QPointer<AutoUpdateCubit> self(this);
    // Only the end is awaited here; the files come through the watcher.
    co_await QFuture<void>(files);
    if (!self)
        co_return UnpackResult{};
    // The watcher's last signals can still be queued behind the end: the files it has not told of yet are told now.
    showExtracted(files.resultCount());
    // On the early return above the watcher is already gone, destroyed with the cubit as its
    // child.
    delete watcher;
    co_return *outcome;
}

QCoro::Task<> AutoUpdateCubit::doneUpdate(QString path)
{
    const QString file = QDir::cleanPath(path);
    const QFileInfo info(file);
    // The file must come from the unpacking just done and still be a regular file on disk.
    // `isFile` follows links, so a link put in its place needs its own test.
    if (!m_verifiedFiles.contains(file) || info.isSymLink() || !info.isFile()) {
        refuseHandOver(QStringLiteral("the archive holds no file %1").arg(info.fileName()), m_scope.langKey().errorOccurred());
        co_return;
    }
    auto *launcher = m_scope.plugins().find<UrlLauncher>();
    if (launcher && launcher->launch(QUrl::fromLocalFile(file))) {
        if (auto *windows = m_scope.plugins().find<WindowManager>())
            windows->close();
        co_return;
    }
    if (launcher) {
        // Second try with the bare path and no "file" scheme. Its result is not used: the message
        // below tells where the file is in either case.
        QUrl plainPath;
        plainPath.setPath(file);
        launcher->launch(plainPath);
    }
    // Nothing here opens it: the person can, knowing where it is. The path reads left to right in every language.
    const QString isolatedPath = QChar(0x2066) + QDir::toNativeSeparators(file) + QChar(0x2069);
    // The log gets the plain path; the shown one is wrapped in U+2066 and U+2069, which keep its
    // direction apart from the surrounding text.
    refuseHandOver(QStringLiteral("nothing opens %1").arg(file), m_scope.langKey().updateSavedAt(isolatedPath));
}

// Common end for an update that cannot be opened: `why` goes to the log and `text` to the user.
// The verified files are forgotten, and the failure is final until a new start or refresh clears
// it.
void AutoUpdateCubit::refuseHandOver(const QString &why, const QString &text)
{
    qDebug().noquote() << "update: not opening the new version:" << why;
    m_verifiedFiles.clear();
    emitState({.fieldDownload = true, .isDoneDownload = false, .isFinalFailure = true, .isPauseDownload = true,
               .stepOfUpdate = text});
}
