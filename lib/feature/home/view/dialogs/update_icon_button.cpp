/*
 * Draws a round button from plain shapes: a translucent disc for hover and press, then one of four
 * glyphs on top. A change of glyph or hover asks for a repaint, and clicking is left to
 * QAbstractButton.
 */
#include "update_icon_button.h"

#include <QPainter>
#include <QPainterPath>

UpdateIconButton::UpdateIconButton(Glyph glyph, QColor color, QWidget *parent)
    : QAbstractButton(parent), m_glyph(glyph), m_color(std::move(color))
{
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
}

void UpdateIconButton::setGlyph(Glyph glyph)
{
    if (glyph == m_glyph)
        return;
    m_glyph = glyph;
    update();
}

void UpdateIconButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void UpdateIconButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void UpdateIconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A press with the space bar shows the disc too, even with the pointer elsewhere. Its alpha is
    // 50 while pressed and 25 for hover alone.
    if (m_hovered || isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, isDown() ? 50 : 25));
        painter.drawEllipse(rect());
    }
    // The glyph lives in a 24-unit box in the middle, as icon fonts draw it; never mirrored.
    painter.translate(width() / 2.0 - 12, height() / 2.0 - 12);
    // At 48 by 48 the origin has moved to 12, 12, so glyph coordinates 0 to 24 land on 12 to 36.
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    switch (m_glyph) {
    case Glyph::play: {
        QPainterPath path;
        path.moveTo(8, 5);
        path.lineTo(19, 12);
        path.lineTo(8, 19);
        path.closeSubpath();
        painter.drawPath(path);
        break;
    }
    case Glyph::pause:
        painter.drawRect(QRectF(6, 5, 4, 14));
        painter.drawRect(QRectF(14, 5, 4, 14));
        break;
    case Glyph::retry: {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(m_color, 2.2, Qt::SolidLine, Qt::FlatCap));
        const QRectF circle(5, 5, 14, 14);
        // Starts at 60 degrees and runs 300 counterclockwise to three o'clock, which leaves the
        // gap at the upper right.
        painter.drawArc(circle, 60 * 16, 300 * 16);
        // The arrow head is filled and not stroked, so pen and brush change roles again. It covers
        // the arc's start, near 15.5, 5.9.
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        QPainterPath head;
        head.moveTo(13.5, 2.5);
        head.lineTo(19.5, 6.5);
        head.lineTo(13, 10);
        head.closeSubpath();
        painter.drawPath(head);
        break;
    }
    case Glyph::cancel:
        painter.setBrush(Qt::NoBrush);
        // Half of the pen falls outside the path, so the circle takes up 2 to 22 of the 24 units.
        painter.setPen(QPen(m_color, 2));
        painter.drawEllipse(QRectF(3, 3, 18, 18));
        painter.drawLine(QPointF(8.5, 8.5), QPointF(15.5, 15.5));
        painter.drawLine(QPointF(15.5, 8.5), QPointF(8.5, 15.5));
        break;
    }
}
