/*
 * Paints pictures stretched to a box and keeps each scaled result in QPixmapCache. A preload
 * leaves a future in a map, and the first load of that asset takes it out. Later cache misses
 * decode the file again on the GUI thread.
 */
#include "background_image.h"

#include "config/assets/asset_bundle.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>

#include <future>

namespace {

// Decodes started ahead of their first paint, by asset path. GUI thread only.
QHash<QString, std::shared_future<QImage>> &pendingDecodes()
{
    static QHash<QString, std::shared_future<QImage>> pending;
    return pending;
}

QPixmap loadSource(const QString &assetPath)
{
    QHash<QString, std::shared_future<QImage>> &pending = pendingDecodes();
    if (const auto decode = pending.constFind(assetPath); decode != pending.cend()) {
        // Waits if the worker is still decoding. The image is copied out before the entry is
        // erased, so the map does not keep the full picture.
        QImage image = decode->get();
        pending.erase(decode);
        return QPixmap::fromImage(std::move(image));
    }
    return QPixmap(AssetBundle::path(assetPath), "PNG");
}

} // namespace

void preloadBackgroundImage(const QString &assetPath)
{
    QHash<QString, std::shared_future<QImage>> &pending = pendingDecodes();
    if (pending.contains(assetPath))
        return;
    // The path is resolved on the calling thread. The worker makes a QImage because pixmaps belong
    // to the GUI thread.
    pending.insert(assetPath, std::async(std::launch::async, [file = AssetBundle::path(assetPath)] {
                                  return QImage(file, "PNG");
                              }).share());
}

void paintBackgroundImage(QPainter &painter, const QRectF &box, const QString &assetPath, double opacity)
{
    const QSize size = box.size().toSize();
    if (size.isEmpty())
        return;
    const QString key = QStringLiteral("bg:%1:%2x%3").arg(assetPath).arg(size.width()).arg(size.height());
    QPixmap scaled;
    if (!QPixmapCache::find(key, &scaled)) {
        const QPixmap source = loadSource(assetPath);
        // A failed load is not cached, so the next paint tries again.
        if (source.isNull())
            return;
        // Scaling the full picture on every paint would dominate a resize.
        scaled = source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QPixmapCache::insert(key, scaled);
    }
    painter.save();
    // Multiplying keeps the caller's own opacity: 0.5 with 0.4 paints at 0.2.
    painter.setOpacity(painter.opacity() * opacity);
    painter.drawPixmap(box.topLeft(), scaled);
    painter.restore();
}
