/*
 * Loads the bundled font files into Qt's font database, then names the families Qt should try when
 * one the screens ask for is not installed. It needs a running QGuiApplication, because the font
 * database depends on it.
 */
#include "app_fonts.h"

#include "asset_bundle.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>

void registerAppFonts()
{
    const QDir fonts(AssetBundle::path(QStringLiteral("assets/fonts")));
    // A missing folder gives an empty list, so nothing is loaded and the substitutions below still
    // apply.
    for (const QString &file : fonts.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files))
        QFontDatabase::addApplicationFont(fonts.filePath(file));
    // Free stand-ins for the commercial families; Arabic glyphs fall back to an Arabic-capable system font.
    QFont::insertSubstitutions(QStringLiteral("Gotham font"), {QStringLiteral("Montserrat"), QStringLiteral("Noto Sans Arabic")});
    QFont::insertSubstitutions(QStringLiteral("Myriad Pro"), {QStringLiteral("Source Sans 3"), QStringLiteral("Noto Sans Arabic")});
    QFont::insertSubstitutions(QStringLiteral("Raleway"), {QStringLiteral("Noto Sans Arabic")});
}
