/*
 * Resolves the app's data, documents and download folders through QStandardPaths and creates each
 * one before returning its path.
 */
#include "xdg_directories.h"

#include <QDir>
#include <QStandardPaths>

namespace {
QString ensured(QString path)
{
    // mkpath also creates missing parents and succeeds when the folder already exists.
    QDir().mkpath(path);
    return path;
}
} // namespace

QString XdgDirectories::applicationSupport() const
{
    return ensured(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/tolvik"));
}

QString XdgDirectories::documents() const
{
    return ensured(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

QString XdgDirectories::downloads() const
{
    return ensured(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
}
