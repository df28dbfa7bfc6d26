/*
 * Draws a row of coloured bars that swell and shrink around the middle line. A timer only asks for
 * repaints; each paint works out the heights from the time since the widget was shown, so a late
 * tick skips ahead instead of slowing the movement. Showing the widget starts the clock and the
 * timer, and hiding it stops both.
 */
#include "record_wave.h"

#include <QPainter>

double VisualComponent::heightAt(qint64 elapsedMs) const
{
    // At least 1, because the length is a divisor below.
    const qint64 d = std::max(1, duration);
    const qint64 phase = elapsedMs % (2 * d);
    // Rises in the first half of the cycle and falls in the second. With a duration of 500, both
    // 250 ms and 750 ms give t = 0.5, and 1000 ms is back at 0.
    const double t = phase < d ? double(phase) / d : 1.0 - double(phase - d) / d;
    return maxHeight * curve.valueForProgress(t);
}

MusicVisualizer::MusicVisualizer(QList<QColor> colors, QList<int> durations, int barCount, QEasingCurve curve,
                                 QWidget *parent)
    : QWidget(parent), m_colors(std::move(colors)), m_durations(std::move(durations)), m_curve(std::move(curve))
{
    setObjectName(QStringLiteral("musicVisualizer"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    // About 60 repaints a second.
    m_tick.setInterval(16);
    connect(&m_tick, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    build(barCount);
}

void MusicVisualizer::setBarCount(int barCount)
{
    if (barCount != m_bars.size())
        build(barCount);
}

void MusicVisualizer::build(int barCount)
{
    m_bars.clear();
    for (int i = 0; i < std::max(0, barCount); ++i) {
        // Colours and durations repeat separately, each over its own list; an empty list falls
        // back to black or 500 ms.
        const QColor color = m_colors.isEmpty() ? QColor(Qt::black) : m_colors.at(i % m_colors.size());
        const int duration = m_durations.isEmpty() ? 500 : m_durations.at(i % m_durations.size());
        m_bars.append(VisualComponent{duration, color, m_curve});
    }
    update();
}

void MusicVisualizer::paintEvent(QPaintEvent *)
{
    if (m_bars.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const qint64 elapsed = m_clock.isValid() ? m_clock.elapsed() : 0;
    // Evenly spaced: equal gaps before, between and after the bars.
    const double n = double(m_bars.size());
    // Four bars in a width of 62 leave 50 for five gaps of 10, so the bars start at 10, 23, 36 and
    // 49.
    const double gap = (width() - n * VisualComponent::width) / (n + 1);
    const double centre = height() / 2.0;
    for (int i = 0; i < m_bars.size(); ++i) {
        const VisualComponent &bar = m_bars[i];
        const double h = std::min<double>(bar.heightAt(elapsed), height());
        const double x = gap + i * (VisualComponent::width + gap);
        p.setBrush(bar.color);
        // The corner radius cannot exceed half the bar's shorter side: 1.5 for a tall bar, 1 for
        // one that is 2 high.
        const double r = std::min(VisualComponent::radius, std::min(VisualComponent::width, h) / 2);
        p.drawRoundedRect(QRectF(x, centre - h / 2, VisualComponent::width, h), r, r);
    }
}

void MusicVisualizer::showEvent(QShowEvent *event)
{
    m_clock.start();
    m_tick.start();
    QWidget::showEvent(event);
}

void MusicVisualizer::hideEvent(QHideEvent *event)
{
    m_tick.stop();
    // Without a valid clock, a paint while hidden draws the bars at time 0.
    m_clock.invalidate();
    QWidget::hideEvent(event);
}
