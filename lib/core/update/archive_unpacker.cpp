/*
 * Unpacks a ZIP archive in two passes over its directory. The first adds up the declared sizes
 * against the limits and writes nothing; the second takes the entries in order, sorts out their
 * kind, turns the name into a path under the root, clears the way on disk and copies the data. An
 * entry that fails a step is noted as skipped and the loop goes on, while a failure of the archive
 * itself shows in `opened` or `refused`.
 */
#include "archive_unpacker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

namespace {

constexpr quint32 unixTypeMask = 0170000;
constexpr quint32 unixRegular = 0100000;
constexpr quint32 unixDirectory = 0040000;
constexpr quint32 dosDirectoryAttribute = 0x10;
// Memory in use stays at one chunk however large the entry, and `stop` is looked at once a chunk.
constexpr qint64 chunkSize = 64 * 1024;

const QFile::Permissions folderMode = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
    | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
const QFile::Permissions plainFileMode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
const QFile::Permissions executableFileMode = folderMode;

enum class EntryKind { file, directory, special };

// The high half of the external attributes is a Unix mode whenever it is set, whichever system wrote it.
EntryKind kindOf(const QuaZipFileInfo64 &info)
{
    if (info.name.endsWith(QLatin1Char('/')) || (info.externalAttr & dosDirectoryAttribute))
        return EntryKind::directory;
    const quint32 mode = info.externalAttr >> 16;
    const quint32 type = mode & unixTypeMask;
    if (type == unixDirectory)
        return EntryKind::directory;
    // Type 0 means that no Unix type was recorded, which counts as a plain file. A symbolic link
    // with mode 0120777 gives type 0120000 and is special.
    if (type != 0 && type != unixRegular)
        return EntryKind::special;
    return EntryKind::file;
}

bool isExecutable(const QuaZipFileInfo64 &info)
{
    // One execute bit of owner, group or others is enough.
    return ((info.externalAttr >> 16) & 0111) != 0;
}

// Creates the folders on the way to `relative` under `root`; refuses to pass through anything but a
// real folder, so a link already on disk cannot lead the write elsewhere.
bool prepareParents(const QString &root, const QString &relative)
{
    QStringList parts = relative.split(QLatin1Char('/'));
    // The last part is the file itself: for "a/b/c.txt" only root/a and root/a/b are looked at.
    parts.removeLast();
    QString path = root;
    for (const QString &part : std::as_const(parts)) {
        path += QLatin1Char('/') + part;
        const QFileInfo info(path);
        // Links are tested before exists(), which follows them and reports false for a link whose
        // target is gone.
        if (info.isSymLink())
            return false;
        if (info.exists()) {
            if (!info.isDir())
                return false;
            continue;
        }
        if (!QDir().mkdir(path, folderMode))
            return false;
    }
    return true;
}

// Clears the way for a new file at `path`: an old file or link goes, a folder stays and blocks.
bool clearTarget(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isSymLink() && !info.exists())
        return true;
    // isDir() follows links too, so a link to a folder has to be told apart here; it is then
    // removed itself, not the folder behind it.
    if (info.isDir() && !info.isSymLink())
        return false;
    return QFile::remove(path);
}

// Copies at most the entry's declared size; false when the data is short, unreadable or fails its check.
bool copyEntry(QuaZipFile &entry, QFile &out, quint64 declaredSize, const std::atomic_bool *stop)
{
    quint64 total = 0;
    QByteArray buffer;
    while (total < declaredSize) {
        if (stop && stop->load())
            return false;
        // The last read shrinks to what is left: 100000 declared bytes are read as 65536 and then
        // 34464.
        const qint64 wanted = qint64(qMin<quint64>(chunkSize, declaredSize - total));
        buffer = entry.read(wanted);
        // An empty read may mean the end or an error; the comparison of the totals below catches
        // both.
        if (buffer.isEmpty())
            break;
        if (out.write(buffer) != buffer.size())
            return false;
        total += quint64(buffer.size());
    }
    // The checksum is compared when the entry is closed, so the error code has to be asked for
    // after this.
    entry.close();
    return total == declaredSize && entry.getZipError() == UNZ_OK;
}

// The whole archive's directory against the limits, before a byte is written; empty when it passes.
QString checkLimits(QuaZip &zip, qint64 archiveSize, const UnpackLimits &limits)
{
    const qint64 entries = zip.getEntriesCount();
    if (entries > limits.maxEntries)
        return QStringLiteral("%1 entries, more than the limit of %2").arg(entries).arg(limits.maxEntries);
    const qint64 budget = limits.budgetFor(archiveSize);
    qint64 declared = 0;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info))
            return QStringLiteral("unreadable directory");
        // Other kinds are never written, so their sizes do not count against the budget.
        if (kindOf(info) != EntryKind::file)
            continue;
        // Comparing with what is left of the budget, instead of adding first, keeps a huge
        // declared size from overflowing the sum. With 256 MiB allowed and 200 MiB declared so
        // far, an entry of 60 MiB is refused.
        if (info.uncompressedSize > quint64(budget - declared))
            return QStringLiteral("more than %1 bytes unpacked, the limit for an archive of %2 bytes").arg(budget).arg(archiveSize);
        declared += qint64(info.uncompressedSize);
    }
    // The loop ends the same way after the last entry and on an error; only the error code tells
    // them apart.
    if (zip.getZipError() != UNZ_OK && zip.getZipError() != UNZ_END_OF_LIST_OF_FILE)
        return QStringLiteral("unreadable directory");
    return {};
}

} // namespace

// With the default limits a 10 MiB archive scales to 200 MiB and is raised to the floor of 256
// MiB, 100 MiB gives 2000 MiB, and 300 MiB scales to 6000 MiB and is held at 4096 MiB. The ceiling
// is compared as a double first, because a double too large for qint64 must not be converted. The
// inner qMin keeps the bounds in order when the ceiling is set below the floor.
qint64 UnpackLimits::budgetFor(qint64 archiveSize) const
{
    const double scaled = double(archiveSize) * ratio;
    const qint64 relative = scaled >= double(ceilingBytes) ? ceilingBytes : qint64(scaled);
    return qBound(qMin(floorBytes, ceilingBytes), relative, ceilingBytes);
}

std::optional<QString> safeEntryPath(const QString &entryName)
{
    if (entryName.isEmpty() || entryName.startsWith(QLatin1Char('/')) || entryName.contains(QLatin1Char('\\'))
        || entryName.contains(QChar(0)))
        return std::nullopt;
    // Names such as "C:x" are refused on every platform, not just where drive letters exist.
    if (entryName.size() >= 2 && entryName.at(1) == QLatin1Char(':') && entryName.at(0).isLetter())
        return std::nullopt;
    QStringList clean;
    // Resolves the name as text, without looking at the disk: "a/./b//c" gives "a/b/c" and
    // "a/../b" gives "b", but "a/../../b" climbs above the start and gives nothing.
    for (const QString &part : entryName.split(QLatin1Char('/'))) {
        if (part.isEmpty() || part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (clean.isEmpty())
                return std::nullopt;
            clean.removeLast();
            continue;
        }
        clean << part;
    }
    if (clean.isEmpty())
        return std::nullopt;
    return clean.join(QLatin1Char('/'));
}

QString baseNameWithoutExtension(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Above 0 covers both a name without a dot (-1) and one that starts with its only dot (0).
    return dot > 0 ? name.left(dot) : name;
}

UnpackResult unpackArchive(const QString &archivePath, const QString &outputFolder,
                           const std::function<void(const QString &)> &beforeFile, const UnpackLimits &limits,
                           const std::atomic_bool *stop)
{
    UnpackResult result;
    const QString root = QDir::cleanPath(QDir(outputFolder).absolutePath());
    // A link in place of the folder would lead every file somewhere else.
    if (QFileInfo(root).isSymLink()) {
        result.opened = true;
        result.refused = QStringLiteral("the folder %1 is a link").arg(root);
        return result;
    }
    QuaZip zip(archivePath);
    if (!zip.open(QuaZip::mdUnzip))
        return result;
    result.opened = true;
    result.refused = checkLimits(zip, QFileInfo(archivePath).size(), limits);
    if (!result.refused.isEmpty() || !QDir().mkpath(root)) {
        // With a reason in `refused` the archive itself was readable, so `opened` stays true; when
        // only the folder could not be made, `opened` turns false.
        result.opened = !result.refused.isEmpty();
        zip.close();
        return result;
    }
    auto skip = [&result](const QString &name, const char *why) {
        result.skipped << name + QStringLiteral(" (") + QLatin1String(why) + QLatin1Char(')');
    };
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        // Files finished before the stop stay on disk and in `written`.
        if (stop && stop->load())
            break;
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info)) {
            result.opened = false;
            break;
        }
        const EntryKind kind = kindOf(info);
        if (kind == EntryKind::directory)
            continue;
        if (kind == EntryKind::special) {
            skip(info.name, "not a regular file");
            continue;
        }
        const std::optional<QString> relative = safeEntryPath(info.name);
        if (!relative) {
            skip(info.name, "outside the folder");
            continue;
        }
        const QString target = root + QLatin1Char('/') + *relative;
        // The parents come first: looking at the target is only meaningful once each folder above
        // it is known to be a real one.
        if (!prepareParents(root, *relative) || !clearTarget(target)) {
            skip(info.name, "path blocked");
            continue;
        }
        if (beforeFile)
            beforeFile(target);
        const QFile::Permissions mode = isExecutable(info) ? executableFileMode : plainFileMode;
        QFile out(target);
        // Reads whichever entry the archive currently stands on, so the loop must not move on
        // before the copy is done.
        QuaZipFile entry(&zip);
        // NewOnly creates without following links; the mode is set before any byte lands.
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly, mode) || !out.setPermissions(mode)) {
            skip(info.name, "cannot create");
            continue;
        }
        const bool copied = entry.open(QIODevice::ReadOnly) && copyEntry(entry, out, info.uncompressedSize, stop);
        out.close();
        // A stop in the middle of a file also ends here, so the half-written file is removed
        // before the next round leaves the loop.
        if (!copied) {
            out.remove();
            // Two entries can resolve to one path, such as "a/x" and "a/./x". The later one has
            // already replaced the earlier file, so when it fails nothing is left there to list.
            result.written.removeAll(target);
            skip(info.name, "damaged data");
            continue;
        }
        if (!result.written.contains(target))
            result.written << target;
    }
    if (zip.getZipError() != UNZ_OK && zip.getZipError() != UNZ_END_OF_LIST_OF_FILE)
        result.opened = false;
    zip.close();
    return result;
}
