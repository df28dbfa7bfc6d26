#pragma once
#include <QRectF>
#include <QString>

class QPainter;

// Paints a raster asset stretched over `box` at `opacity`; the scaled image is cached per size.
void paintBackgroundImage(QPainter &painter, const QRectF &box, const QString &assetPath, double opacity);
