// Unpacking arbitrary bytes as an update archive: nothing outside the output folder changes, and inside it
// there are only folders and regular files with modes no wider than 0755.
#include "core/update/archive_unpacker.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <sys/stat.h>

namespace {

// Gives one line of path, octal mode and size per entry, so two states of the folder can be
// compared as plain lists.
QStringList snapshot(const QString &folder, const QString &leaveOut)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The added slash limits this to the folder itself: with ".../updateFile" left out,
        // ".../updateFile/a" is skipped but ".../updateFile.zip" is still listed.
        if (path == leaveOut || path.startsWith(leaveOut + QLatin1Char('/')))
            continue;
        // lstat describes a symbolic link itself, not its target.
        struct stat info {};
        ::lstat(QFile::encodeName(path).constData(), &info);
        found << path + QLatin1Char(' ') + QString::number(info.st_mode, 8) + QLatin1Char(' ')
                + QString::number(info.st_size);
    }
    // The iterator promises no order, so unsorted lists could differ with nothing changed.
    found.sort();
    return found;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QTemporaryDir root;
    if (!root.isValid())
        return 0;
    const QString archive = root.filePath(QStringLiteral("updateFile.zip"));
    QFile file(archive);
    if (!file.open(QIODevice::WriteOnly) || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
        return 0;
    // Closing flushes buffered bytes, so the snapshot and the unpacker both see the complete
    // archive.
    file.close();
    const QString out = root.filePath(QStringLiteral("updateFile"));
    // Taken after the archive is written, so a change to its size or mode counts too.
    const QStringList before = snapshot(root.path(), out);

    const UnpackResult result = unpackArchive(archive, out);

    if (snapshot(root.path(), out) != before)
        std::abort();
    for (const QString &written : result.written)
        if (!written.startsWith(out + QLatin1Char('/')))
            std::abort();
    QDirIterator it(out, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        struct stat info {};
        if (::lstat(QFile::encodeName(it.next()).constData(), &info) != 0)
            std::abort();
        const bool regular = S_ISREG(info.st_mode);
        if (!regular && !S_ISDIR(info.st_mode))
            std::abort();
        // The mask is every bit outside 0755: 0755 & 07022 is 0, while 0775 & 07022 leaves 020 and
        // aborts. Folders are exempt.
        if (regular && (info.st_mode & 07022))
            std::abort();
    }
    return 0;
}
