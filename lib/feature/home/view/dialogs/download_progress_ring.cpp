/*
 * Paints a progress ring by hand on top of QProgressBar. The fraction is kept as a double for the
 * arc and the text, and mirrored as an integer into the bar's own value for assistive technology.
 */
#include "download_progress_ring.h"

#include <QPainter>

namespace {

constexpr int lineWidth = 10;
const QColor trackColor(0x4a, 0x4a, 0x4a);
const QColor fillColor(0xfb, 0xa9, 0x19);
// Hundredths of a percent: the value a screen reader gets is as exact as the text shown.
constexpr int steps = 10000;

} // namespace

DownloadProgressRing::DownloadProgressRing(QWidget *parent) : QProgressBar(parent)
{
    setObjectName(QStringLiteral("downloadProgressRing"));
    setRange(0, steps);
    setValue(0);
    setFixedSize(sizeHint());
}

void DownloadProgressRing::setFraction(double fraction)
{
    // Clamped before the comparison, so 1.2 is stored as 1 and a second value above the range
    // counts as unchanged.
    fraction = qBound(0.0, fraction, 1.0);
    if (fraction == m_fraction)
        return;
    m_fraction = fraction;
    // 0.375 becomes 3750 of 10000.
    setValue(qRound(fraction * steps));
    update();
}

QString DownloadProgressRing::percentText() const
{
    return QString::number(m_fraction * 100.0, 'f', 2) + QLatin1Char('%');
}

void DownloadProgressRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path, so the box shrinks by half the line width on each side: 130
    // becomes 120 and the stroke ends at the widget's edge.
    const QRectF ring = QRectF(rect()).adjusted(lineWidth / 2.0, lineWidth / 2.0, -lineWidth / 2.0, -lineWidth / 2.0);
    painter.setPen(QPen(trackColor, lineWidth));
    painter.drawEllipse(ring);
    // A round cap would leave a dot even at zero.
    if (m_fraction > 0) {
        // Angles are in sixteenths of a degree and negative ones run clockwise: 0.25 gives -1440,
        // a quarter turn.
        painter.setPen(QPen(fillColor, lineWidth, Qt::SolidLine, Qt::RoundCap));
        // Clockwise from the top, whatever the reading direction.
        painter.drawArc(ring, 90 * 16, -qRound(m_fraction * 360 * 16));
    }
    painter.setPen(Qt::white);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, percentText());
}
