#include "code_font.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QStringList>

namespace {

// Narrow and wide letters, figures, punctuation and a blank advance alike only in a monospace font.
bool advancesAlike(const QFont &font)
{
    const QFontMetricsF metrics(font);
    const qreal width = metrics.horizontalAdvance(u'M');
    for (const QChar c : QStringLiteral("il.Wm0_ {"))
        if (qAbs(metrics.horizontalAdvance(c) - width) > 0.01)
            return false;
    return width > 0;
}

// The installed family to show code in, or "" when none has letters that advance alike.
QString monospaceFamily()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(16);
    QStringList candidates{font.family(),
                           QStringLiteral("monospace"),
                           QStringLiteral("Noto Sans Mono"),
                           QStringLiteral("DejaVu Sans Mono"),
                           QStringLiteral("Liberation Mono"),
                           QStringLiteral("Menlo"),
                           QStringLiteral("Consolas"),
                           QStringLiteral("Courier New")};
    candidates += QFontDatabase::families();
    for (const QString &family : std::as_const(candidates)) {
        font.setFamily(family);
        if (advancesAlike(font))
            return QFontInfo(font).family();
    }
    return {};
}

} // namespace

QFont codeFont(int pixelSize)
{
    // Measuring every installed family can take a while: the choice is made once.
    static const QString family = monospaceFamily();
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (!family.isEmpty())
        font.setFamily(family);
    font.setPixelSize(pixelSize);
    return font;
}
