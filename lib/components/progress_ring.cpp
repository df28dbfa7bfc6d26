/*
 * Draws a 270-degree arc that a 16 ms timer turns 6 degrees per tick, about one turn a second; the
 * timer starts with the show event and stops with the hide event.
 */
#include "progress_ring.h"

#include <QPainter>

ProgressRing::ProgressRing(QWidget *parent) : QWidget(parent)
{
    setFixedSize(sizeHint());
    m_tick.setInterval(16);
    connect(&m_tick, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 6) % 360;
        update();
    });
}

void ProgressRing::showEvent(QShowEvent *event)
{
    m_tick.start();
    QWidget::showEvent(event);
}

void ProgressRing::hideEvent(QHideEvent *event)
{
    m_tick.stop();
    QWidget::hideEvent(event);
}

void ProgressRing::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double stroke = 4;
    const QRectF ring = QRectF(rect()).adjusted(stroke, stroke, -stroke, -stroke);
    p.setPen(QPen(QColor(0xFFFBA919), stroke, Qt::SolidLine, Qt::RoundCap));
    // Angles here are in sixteenths of a degree and grow counter-clockwise, so negating the angle
    // turns the ring clockwise.
    p.drawArc(ring, -m_angle * 16, 270 * 16);
}
