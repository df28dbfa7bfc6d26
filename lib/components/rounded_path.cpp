/*
 * Traces the outline clockwise from the end of the top-left curve, one edge and one corner at a
 * time, leaving out the arc where a radius is 0.
 */
#include "rounded_path.h"

QPainterPath roundedPath(const QRectF &r, double topLeft, double topRight, double bottomRight, double bottomLeft)
{
    QPainterPath path;
    path.moveTo(r.left() + topLeft, r.top());
    path.lineTo(r.right() - topRight, r.top());
    // The arc's box is twice the radius wide: a radius of 10 takes a 20 by 20 square. 90 degrees
    // is its top, and -90 sweeps clockwise to its right side.
    if (topRight > 0)
        path.arcTo(QRectF(r.right() - 2 * topRight, r.top(), 2 * topRight, 2 * topRight), 90, -90);
    path.lineTo(r.right(), r.bottom() - bottomRight);
    if (bottomRight > 0)
        path.arcTo(QRectF(r.right() - 2 * bottomRight, r.bottom() - 2 * bottomRight, 2 * bottomRight, 2 * bottomRight),
                   0, -90);
    path.lineTo(r.left() + bottomLeft, r.bottom());
    if (bottomLeft > 0)
        path.arcTo(QRectF(r.left(), r.bottom() - 2 * bottomLeft, 2 * bottomLeft, 2 * bottomLeft), 270, -90);
    path.lineTo(r.left(), r.top() + topLeft);
    if (topLeft > 0)
        path.arcTo(QRectF(r.left(), r.top(), 2 * topLeft, 2 * topLeft), 180, -90);
    path.closeSubpath();
    return path;
}
