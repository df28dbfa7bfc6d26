#pragma once
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <optional>

// How much one archive may write: its declared sizes together may reach `ratio` times the archive's own
// size, but never less than `floorBytes` nor more than `ceilingBytes`; at most `maxEntries` entries.
struct UnpackLimits {
    double ratio = 20;
    qint64 floorBytes = qint64(256) << 20;
    qint64 ceilingBytes = qint64(4) << 30;
    qint64 maxEntries = 20000;

    qint64 budgetFor(qint64 archiveSize) const;
};

struct UnpackResult {
    // False when the archive could not be opened or its directory read.
    bool opened = false;
    // Why the archive was refused as a whole before anything was written (a limit, a linked folder), for the log.
    QString refused;
    // Absolute paths of the files written, each once, in the order first written.
    QStringList written;
    // Entry names left out, with the reason, for the log.
    QStringList skipped;
};

// Unpacks a ZIP archive into `outputFolder`, entry by entry. Only regular files are written: directory
// entries are skipped, and so are symbolic links, devices and other special entries, names that are
// absolute, carry backslashes or climb out of the folder, and paths that pass through a link on disk.
// Files get mode 0755 when the archive marks them executable, else 0644; never more. No entry yields
// more bytes than its declared size; an entry whose data does not check out is removed again.
// An existing file at an entry's path is replaced. `beforeFile` hears each output path before it is written.
// An archive over the limits, or an output folder that is a link, is refused before anything is written.
// Setting `stop` ends the work between two pieces, with the piece in hand removed.
UnpackResult unpackArchive(const QString &archivePath, const QString &outputFolder,
                           const std::function<void(const QString &outputPath)> &beforeFile = {},
                           const UnpackLimits &limits = {}, const std::atomic_bool *stop = nullptr);

// The entry name as a clean relative path inside the folder, or nothing when it would land outside.
std::optional<QString> safeEntryPath(const QString &entryName);

// "a/b/setup.tar.gz" gives "setup.tar"; a leading dot does not start an extension.
QString baseNameWithoutExtension(const QString &path);
