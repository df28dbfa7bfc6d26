/*
 * Paints a button whose content is either a drawn glyph or an SVG asset, and runs the given action
 * on a click. The constructor loads the SVG once; contentSize gives the content's size, from which
 * sizeHint derives the button's, and paintEvent centres the content in faceRect. Whether there is
 * an action decides the cursor, the tooltip and the hover and pressed shades.
 */
#include "icons_tap.h"

#include "config/assets/asset_bundle.h"

#include <QDebug>
#include <QPainter>

const QColor IconsTap::faceColor{0xFF2D2D2D};

IconsTap::IconsTap(Icon icon, std::function<void()> onTap, QColor color, QString tooltip, QWidget *parent)
    : QAbstractButton(parent), m_icon(std::move(icon)), m_onTap(std::move(onTap)), m_color(color)
{
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    if (const QString *path = std::get_if<QString>(&m_icon)) {
        m_svg = std::make_unique<QSvgRenderer>();
        const std::optional<QByteArray> data = AssetBundle::read(*path);
        // After a failed load the renderer stays invalid: contentSize falls back to the glyph size
        // and only the face is painted.
        if (!data || !m_svg->load(*data))
            qDebug().noquote() << "icon button: cannot load" << *path;
    }
    if (m_onTap) {
        setCursor(Qt::PointingHandCursor);
        connect(this, &QAbstractButton::clicked, this, [this] { m_onTap(); });
    }
    setTooltipText(tooltip);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

void IconsTap::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void IconsTap::setTooltipText(const QString &tooltip)
{
    setAccessibleName(tooltip);
    if (m_onTap)
        setToolTip(tooltip);
}

QSize IconsTap::contentSize() const
{
    if (m_svg && m_svg->isValid())
        return m_svg->defaultSize();
    return {glyphSize, glyphSize};
}

QSize IconsTap::sizeHint() const
{
    const QSize c = contentSize();
    // For a glyph this is 24 + 16 + 8 = 48 wide and 24 + 16 + 20 = 60 high.
    return {c.width() + 2 * innerSpace + 2 * sideSpace, c.height() + 2 * innerSpace + 2 * verticalSpace};
}

QRect IconsTap::faceRect() const
{
    // The face stops growing at 80 and is then centred: a button 120 high has its face at y = 20.
    const int h = std::min(maxFaceHeight, height() - 2 * verticalSpace);
    const int w = width() - 2 * sideSpace;
    return QRect(sideSpace, (height() - h) / 2, w, h);
}

void IconsTap::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect face = faceRect();
    QColor fill = faceColor;
    if (m_onTap && (isDown() || underMouse()))
        fill = isDown() ? faceColor.lighter(160) : faceColor.lighter(125);
    p.setPen(hasFocus() ? QPen(QColor(0xFFFBA919), 2) : Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(face).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    QRectF content(QPointF(), contentSize());
    content.moveCenter(QRectF(face).center());
    // An SVG keeps its own colours; m_color applies to glyphs only.
    if (m_svg && m_svg->isValid())
        m_svg->render(&p, content);
    else if (const ChatIcon *glyph = std::get_if<ChatIcon>(&m_icon))
        paintChatIcon(p, *glyph, content, m_color, layoutDirection() == Qt::RightToLeft && *glyph == ChatIcon::send);
}
