/*
 * Clicks run the stored callback, while hover, press and focus only change the faint disc painted
 * behind the icon.
 */
#include "icon_button.h"

#include <QPainter>

CustomIconButton::CustomIconButton(AppIcon icon, std::function<void()> onPressed, QWidget *parent)
    : QAbstractButton(parent), m_icon(icon), m_onPressed(std::move(onPressed))
{
    setCursor(Qt::PointingHandCursor);
    // Tab can reach the button, but a click does not give it focus, so the disc does not linger
    // after a mouse press.
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(side, side);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_onPressed)
            m_onPressed();
    });
}

void CustomIconButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CustomIconButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void CustomIconButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The disc is twice as opaque while the button is held down as for hover or focus.
    if (m_hovered || isDown() || hasFocus()) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, isDown() ? 60 : 30));
        p.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
    }
    QRectF box(0, 0, iconSize, iconSize);
    box.moveCenter(QRectF(rect()).center());
    paintAppIcon(p, m_icon, box, Qt::white);
}
