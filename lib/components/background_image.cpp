#include "background_image.h"

#include "config/assets/asset_bundle.h"

#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>

void paintBackgroundImage(QPainter &painter, const QRectF &box, const QString &assetPath, double opacity)
{
    const QSize size = box.size().toSize();
    if (size.isEmpty())
        return;
    const QString key = QStringLiteral("bg:%1:%2x%3").arg(assetPath).arg(size.width()).arg(size.height());
    QPixmap scaled;
    if (!QPixmapCache::find(key, &scaled)) {
        const QPixmap source(AssetBundle::path(assetPath), "PNG");
        if (source.isNull())
            return;
        // Scaling the full picture on every paint would dominate a resize.
        scaled = source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QPixmapCache::insert(key, scaled);
    }
    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    painter.drawPixmap(box.topLeft(), scaled);
    painter.restore();
}
