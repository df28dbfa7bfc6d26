/*
 * Loads SVG data from the asset bundle in the constructor and draws it as vectors on each paint.
 * The target rectangle comes from place(), which other painters can call too. If loading fails, a
 * message is logged and the widget paints nothing.
 */
#include "svg_image.h"

#include "config/assets/asset_bundle.h"

#include <QDebug>
#include <QPainter>

SvgImage::SvgImage(const QString &assetPath, Fit fit, QWidget *parent) : QWidget(parent), m_fit(fit)
{
    setAttribute(Qt::WA_TranslucentBackground);
    const std::optional<QByteArray> data = AssetBundle::read(assetPath);
    if (!data || !m_renderer.load(*data))
        qDebug().noquote() << "svg image: cannot load" << assetPath;
    // The rectangle from place() already has the proportions the fit asks for, so the renderer
    // must fill it exactly.
    m_renderer.setAspectRatioMode(Qt::IgnoreAspectRatio);
}

QSize SvgImage::sizeHint() const
{
    return m_renderer.defaultSize();
}

QRectF SvgImage::place(QSizeF imageSize, const QRectF &box, Fit fit)
{
    if (fit == Fit::fill || imageSize.isEmpty() || box.isEmpty())
        return box;
    const Qt::AspectRatioMode mode = fit == Fit::cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio;
    // A 100 by 50 image in a 200 by 200 box becomes 200 by 100 for contain and 400 by 200 for
    // cover.
    const QSizeF size = imageSize.scaled(box.size(), mode);
    QRectF target(QPointF(), size);
    target.moveCenter(box.center());
    return target;
}

QRectF SvgImage::imageRect() const
{
    return place(m_renderer.defaultSize(), QRectF(rect()), m_fit);
}

void SvgImage::paintEvent(QPaintEvent *)
{
    if (!m_renderer.isValid())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setClipRect(rect());
    m_renderer.render(&p, imageRect());
}
