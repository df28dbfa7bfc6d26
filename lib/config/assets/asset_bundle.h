#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

// The app's bundled files (images, fonts, library copies). Paths are written as "assets/…".
// Looked up in TOLVIK_ASSETS, beside an installed binary, then in the source tree.
class AssetBundle {
public:
    static QString root();
    static QString path(const QString &assetPath);
    static std::optional<QByteArray> read(const QString &assetPath);
};
