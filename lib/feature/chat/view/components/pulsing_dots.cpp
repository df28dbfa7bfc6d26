/*
 * Animates three dots from a clock that restarts at each show, while a timer that runs only when
 * the widget is shown asks for the repaints.
 */
#include "pulsing_dots.h"

#include <QPainter>
#include <QtMath>

PulsingDots::PulsingDots(QColor color, QWidget *parent) : QWidget(parent), m_color(color)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    m_tick.setInterval(33);
    connect(&m_tick, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

void PulsingDots::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_color);
    const double t = m_clock.isValid() ? double(m_clock.elapsed() % periodMs) / periodMs : 0;
    const double slot = width() / 3.0;
    const double maxRadius = std::min(slot, double(height())) * 0.32;
    for (int i = 0; i < 3; ++i) {
        // Each dot lags the previous by a sixth of the period.
        const double phase = t - i / 6.0;
        // Scale runs from 0.5 to 1, resting at 0.5 for the negative half of the sine. At t 0.25
        // the phases 0.25, 0.083 and -0.083 give 1, 0.75 and 0.5; subtracting the floor wraps the
        // last to 0.917.
        const double scale = 0.5 + 0.5 * std::max(0.0, qSin((phase - std::floor(phase)) * 2 * M_PI));
        p.drawEllipse(QPointF(slot * (i + 0.5), height() / 2.0), maxRadius * scale, maxRadius * scale);
    }
}

void PulsingDots::showEvent(QShowEvent *event)
{
    m_clock.start();
    m_tick.start();
    QWidget::showEvent(event);
}

void PulsingDots::hideEvent(QHideEvent *event)
{
    m_tick.stop();
    QWidget::hideEvent(event);
}
