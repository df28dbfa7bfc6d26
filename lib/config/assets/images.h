/*
 * Holds the paths of the app's pictures as constant strings. They start with "assets/", the prefix
 * AssetBundle::path() strips before joining the rest to the bundle's root, so they are not usable
 * as file paths by themselves. The const members let the struct be copied but not assigned.
 */
#pragma once
#include <QString>

// Image paths in the asset bundle; ".svg" files are vector images, the others raster.
struct AppImage {
    const QString backgroundImage = QStringLiteral("assets/images/background_image.png");
    const QString logoSvg = QStringLiteral("assets/images/tolvik_logo_svg.svg");
    const QString iconLight = QStringLiteral("assets/images/tolvik_icon_light.svg");
    // "yalow" is part of the path, so the spelling can change only together with the file's name.
    const QString iconYellow = QStringLiteral("assets/images/tolvik_icon_yalow.svg");
    const QString personIcon = QStringLiteral("assets/images/person_icon.png");
    const QString yellowSmallIcon = QStringLiteral("assets/images/yalow_small_icon.png");
    const QString homeLogo = QStringLiteral("assets/images/icon_home_logo.png");
    const QString companyLogoSvg = QStringLiteral("assets/images/logo_other_company_svg.svg");
    const QString logoWithTmSvg = QStringLiteral("assets/images/tolvik_logo_with_tm_svg.svg");
    const QString logoWithoutTmSvg = QStringLiteral("assets/images/tolvik_without_tm_svg.svg");
    const QString generateQuestionSvg = QStringLiteral("assets/images/generate_question.svg");
    const QString bookSvg = QStringLiteral("assets/images/book.svg");
};
