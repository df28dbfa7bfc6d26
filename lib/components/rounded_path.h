#pragma once
#include <QPainterPath>
#include <QRectF>

// A rectangle whose four corners each have their own radius (0 for a square corner).
QPainterPath roundedPath(const QRectF &r, double topLeft, double topRight, double bottomRight, double bottomLeft);
