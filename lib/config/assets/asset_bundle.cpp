/*
 * Finds the asset folder once and resolves bundled paths against it: read() relies on path(),
 * which relies on root(). The first call fixes the folder for the whole process, so TOLVIK_ASSETS
 * and the application object must be in place before it.
 */
#include "asset_bundle.h"

#include "build_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

QString AssetBundle::root()
{
    static const QString found = [] {
        QStringList candidates;
        const QString fromEnv = qEnvironmentVariable("TOLVIK_ASSETS");
        if (!fromEnv.isEmpty())
            candidates << fromEnv;
        if (QCoreApplication::instance())
            candidates << QCoreApplication::applicationDirPath() + QStringLiteral("/../share/tolvik/assets");
        candidates << QStringLiteral(TOLVIK_INSTALLED_ASSETS) << QStringLiteral(TOLVIK_SOURCE_ASSETS);
        for (const QString &candidate : candidates) {
            // A candidate counts only if it holds a translations folder, so an empty or unrelated
            // directory is passed over.
            if (QFileInfo(candidate + QStringLiteral("/translations")).isDir())
                return QDir(candidate).canonicalPath();
        }
        return QStringLiteral(TOLVIK_SOURCE_ASSETS);
    }();
    return found;
}

QString AssetBundle::path(const QString &assetPath)
{
    QString relative = assetPath;
    // "assets/images/book.svg" loses its 7-character prefix and becomes root() +
    // "/images/book.svg"; a path without the prefix is joined unchanged.
    if (relative.startsWith(QLatin1String("assets/")))
        relative = relative.mid(7);
    return root() + QLatin1Char('/') + relative;
}

std::optional<QByteArray> AssetBundle::read(const QString &assetPath)
{
    QFile file(path(assetPath));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}
