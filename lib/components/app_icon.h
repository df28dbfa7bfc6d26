#pragma once
#include <QColor>
#include <QRectF>

class QPainter;

// The few glyphs the screens use, drawn as vectors so they stay sharp at any size.
enum class AppIcon {
    minimize,     // a minus sign
    close,        // a cross
    arrowForward, // a round arrow pointing right
    arrowBack,    // a round arrow pointing left
    info,         // an "i" in a ring
    gear,         // a toothed wheel (settings)
};

// Draws `icon` in the square centred in `box`.
void paintAppIcon(QPainter &painter, AppIcon icon, const QRectF &box, const QColor &color);
