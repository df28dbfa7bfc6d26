#pragma once
#include <QString>

// Font family names; the files themselves are bundled under assets/fonts.
struct FontsApp {
    const QString raleway = QStringLiteral("Raleway");
    const QString myriadPro = QStringLiteral("Myriad Pro");
    const QString gotham = QStringLiteral("Gotham font");
};
