/*
 * Draws the icons as vector shapes whose measures are fractions of one square's side. paintAppIcon
 * finds that square, prepares the painter and chooses the drawing. Simple icons are stroked in
 * place, while the arrows and the gear go to helpers that fill one path with parts cut out. The
 * painter's state is saved first and restored last, so pens and brushes set here do not reach the
 * caller.
 */
#include "app_icon.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// The largest centred square: a 40 × 22 box gives a side of 22, running from x 9 to x 31.
QRectF square(const QRectF &box)
{
    const double side = std::min(box.width(), box.height());
    QRectF r(0, 0, side, side);
    r.moveCenter(box.center());
    return r;
}

void roundArrow(QPainter &p, const QRectF &r, const QColor &color, bool pointsRight)
{
    const double s = r.width();
    const double cy = r.center().y();
    // The sign mirrors the arrow about the centre: with side 100 and centre 50, the right arrow
    // runs from 26 to 72 and the left one from 74 to 28.
    const double dir = pointsRight ? 1 : -1;
    const double tipX = r.center().x() + dir * s * 0.22;
    const double tailX = r.center().x() - dir * s * 0.24;
    QPainterPath arrow;
    arrow.moveTo(tailX, cy);
    arrow.lineTo(tipX, cy);
    arrow.moveTo(tipX - dir * s * 0.17, cy - s * 0.17);
    arrow.lineTo(tipX, cy);
    arrow.lineTo(tipX - dir * s * 0.17, cy + s * 0.17);
    // A bare line has no area to subtract, so the stroker first widens it into an outline.
    QPainterPathStroker stroker;
    stroker.setWidth(s * 0.09);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    QPainterPath disc;
    disc.addEllipse(r.adjusted(s * 0.04, s * 0.04, -s * 0.04, -s * 0.04));
    // The arrow is cut out of the disc, so whatever lies below shows through it.
    p.fillPath(disc.subtracted(stroker.createStroke(arrow).simplified()), color);
}

// Eight teeth around a wheel with a hole, filled as one shape so the hole shows what lies below.
void gear(QPainter &p, const QRectF &r, const QColor &color)
{
    const double s = r.width();
    const QPointF c = r.center();
    QPainterPath wheel;
    wheel.addEllipse(c, s * 0.3, s * 0.3);
    for (int i = 0; i < 8; ++i) {
        QPainterPath tooth;
        // The tooth points up from the origin and spans 0.24 to 0.44 of the side. Its foot lies
        // inside the wheel's 0.3 radius, so the union leaves no gap.
        tooth.addRoundedRect(QRectF(-s * 0.075, -s * 0.44, s * 0.15, s * 0.2), s * 0.03, s * 0.03);
        QTransform turn;
        // The transform called last acts first: the tooth turns about the origin, then moves to
        // the centre. At i = 2 it has turned 90° and points right.
        turn.translate(c.x(), c.y());
        turn.rotate(i * 45.0);
        wheel = wheel.united(turn.map(tooth));
    }
    QPainterPath hole;
    hole.addEllipse(c, s * 0.12, s * 0.12);
    p.fillPath(wheel.subtracted(hole), color);
}

} // namespace

void paintAppIcon(QPainter &p, AppIcon icon, const QRectF &box, const QColor &color)
{
    const QRectF r = square(box);
    const double s = r.width();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    switch (icon) {
    case AppIcon::minimize:
        p.setPen(QPen(color, s * 0.09, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(r.left() + s * 0.2, r.center().y()), QPointF(r.right() - s * 0.2, r.center().y()));
        break;
    case AppIcon::close: {
        p.setPen(QPen(color, s * 0.09, Qt::SolidLine, Qt::RoundCap));
        const QRectF c = r.adjusted(s * 0.24, s * 0.24, -s * 0.24, -s * 0.24);
        p.drawLine(c.topLeft(), c.bottomRight());
        p.drawLine(c.topRight(), c.bottomLeft());
        break;
    }
    case AppIcon::arrowForward:
    case AppIcon::arrowBack:
        roundArrow(p, r, color, icon == AppIcon::arrowForward);
        break;
    case AppIcon::gear:
        gear(p, r, color);
        break;
    case AppIcon::info: {
        p.setPen(QPen(color, s * 0.08));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(r.adjusted(s * 0.1, s * 0.1, -s * 0.1, -s * 0.1));
        p.setPen(QPen(color, s * 0.1, Qt::SolidLine, Qt::RoundCap));
        const double x = r.center().x();
        p.drawLine(QPointF(x, r.top() + s * 0.45), QPointF(x, r.top() + s * 0.7));
        // Without a pen the dot keeps its exact radius; an outline would add half its width.
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QPointF(x, r.top() + s * 0.31), s * 0.06, s * 0.06);
        break;
    }
    }
    p.restore();
}
