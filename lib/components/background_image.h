#pragma once
#include <QRectF>
#include <QString>

class QPainter;

// Starts decoding a raster asset on a worker thread, so the first paint that needs it does not wait
// for the whole decode. Call on the GUI thread.
void preloadBackgroundImage(const QString &assetPath);

// Paints a raster asset stretched over `box` at `opacity`; the scaled image is cached per size.
void paintBackgroundImage(QPainter &painter, const QRectF &box, const QString &assetPath, double opacity);
