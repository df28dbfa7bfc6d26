/*
 * Draws the chat screen's icons from geometry instead of image files. glyph() builds one path per
 * icon on a 24 by 24 grid with the help of small shape builders; paintChatIcon() scales, centres
 * and possibly flips that path and fills it with one colour. ChatIconButton keeps icon, colour,
 * size and direction as its state, the setters for these ask for a repaint only when the value
 * really changes, and paintEvent() draws the hover and focus circles before the glyph.
 */
#include "chat_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// Turns centre lines into a fillable outline, since paintChatIcon() only fills. The width is in
// grid units: 2.2 becomes about 2 pixels in a 22-pixel icon.
QPainterPath stroke(const QPainterPath &path, double width)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(path);
}

QPainterPath line(QPointF a, QPointF b)
{
    QPainterPath p;
    p.moveTo(a);
    p.lineTo(b);
    return p;
}

QPainterPath polygon(std::initializer_list<QPointF> points)
{
    QPainterPath p;
    p.addPolygon(QPolygonF(QList<QPointF>(points)));
    p.closeSubpath();
    return p;
}

QPainterPath roundedRect(const QRectF &r, double radius)
{
    QPainterPath p;
    p.addRoundedRect(r, radius, radius);
    return p;
}

// The glyph as one filled outline on the 24-unit grid.
QPainterPath glyph(ChatIcon icon)
{
    switch (icon) {
    case ChatIcon::arrowBack: {
        QPainterPath p = line({20, 12}, {4.5, 12});
        p.moveTo(11, 5);
        p.lineTo(4, 12);
        p.lineTo(11, 19);
        return stroke(p, 2.2);
    }
    case ChatIcon::close: {
        QPainterPath p = line({6, 6}, {18, 18});
        p.addPath(line({18, 6}, {6, 18}));
        return stroke(p, 2.2);
    }
    case ChatIcon::mic: {
        QPainterPath p = roundedRect(QRectF(9, 2.5, 6, 12), 3);
        QPainterPath cup;
        cup.moveTo(6, 11);
        // The arc starts at 180 degrees, which is the point (6, 11) just moved to, and runs
        // counter-clockwise through the bottom at (12, 17), where the stem begins, to (18, 11).
        cup.arcTo(QRectF(6, 5, 12, 12), 180, 180);
        cup.addPath(line({12, 17}, {12, 21}));
        cup.addPath(line({8.5, 21}, {15.5, 21}));
        return p.united(stroke(cup, 1.8));
    }
    case ChatIcon::keyboard: {
        QPainterPath body = roundedRect(QRectF(2, 5.5, 20, 13), 2);
        QPainterPath keys;
        // Five columns 3.3 apart run from x 4.2 to 19.6, inside the body's 2 to 22. The keys are
        // then cut out of the body, so the background shows through them.
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 5; ++col)
                keys.addRect(QRectF(4.2 + col * 3.3, 8 + row * 3, 2.2, 2));
        keys.addRect(QRectF(7.5, 14.2, 9, 2));
        return body.subtracted(keys);
    }
    case ChatIcon::send:
        return polygon({{2.5, 20.5}, {22.5, 12}, {2.5, 3.5}, {2.5, 10}, {16.5, 12}, {2.5, 14}});
    case ChatIcon::deleteOutline: {
        QPainterPath p;
        p.moveTo(6.5, 8);
        p.lineTo(7.5, 20.5);
        p.lineTo(16.5, 20.5);
        p.lineTo(17.5, 8);
        p.addPath(line({4.5, 6}, {19.5, 6}));
        p.addPath(line({9.5, 3.8}, {14.5, 3.8}));
        p.addPath(line({10.3, 10.5}, {10.5, 17.5}));
        p.addPath(line({13.7, 10.5}, {13.5, 17.5}));
        return stroke(p, 1.8);
    }
    case ChatIcon::deleteForever: {
        QPainterPath body = polygon({{6, 7.5}, {18, 7.5}, {17, 21}, {7, 21}});
        QPainterPath cross = line({9.5, 11}, {14.5, 16.5});
        cross.addPath(line({14.5, 11}, {9.5, 16.5}));
        QPainterPath lid = stroke(line({4.5, 5.2}, {19.5, 5.2}), 2);
        lid.addPath(stroke(line({9.5, 3}, {14.5, 3}), 2));
        return body.subtracted(stroke(cross, 1.8)).united(lid);
    }
    case ChatIcon::refresh: {
        QPainterPath arc;
        // arcMoveTo() avoids a line from the origin to the arc. The sweep from 30 to 320 degrees
        // leaves a 70-degree gap on the right, and the arrowhead sits at the 30-degree end.
        arc.arcMoveTo(QRectF(5, 5, 14, 14), 30);
        arc.arcTo(QRectF(5, 5, 14, 14), 30, 290);
        QPainterPath head = polygon({{20.5, 3.5}, {20.5, 11}, {13, 11}});
        return stroke(arc, 2.2).united(head);
    }
    case ChatIcon::history: {
        QPainterPath face;
        face.addEllipse(QRectF(3.5, 3.5, 17, 17));
        QPainterPath hands;
        hands.moveTo(12, 7);
        hands.lineTo(12, 12);
        hands.lineTo(15.5, 14.5);
        return stroke(face, 2).united(stroke(hands, 2));
    }
    case ChatIcon::play:
        return polygon({{7, 4.5}, {19.5, 12}, {7, 19.5}});
    case ChatIcon::stop:
        return roundedRect(QRectF(6, 6, 12, 12), 1);
    case ChatIcon::copy: {
        QPainterPath back;
        back.moveTo(4, 17);
        back.lineTo(4, 3);
        back.lineTo(15, 3);
        QPainterPath front;
        front.addRoundedRect(QRectF(8, 7, 11.5, 14.5), 1.2, 1.2);
        return stroke(back, 1.9).united(stroke(front, 1.9));
    }
    case ChatIcon::shortText: {
        QPainterPath p = line({4, 9}, {20, 9});
        p.addPath(line({4, 15}, {14, 15}));
        return stroke(p, 2.4);
    }
    case ChatIcon::arrowDropDown:
        return polygon({{7, 10}, {17, 10}, {12, 15}});
    }
    return {};
}

} // namespace

void paintChatIcon(QPainter &painter, ChatIcon icon, const QRectF &box, const QColor &color, bool mirrored)
{
    // The shorter side decides, so a box that is not square does not distort the icon.
    const double side = std::min(box.width(), box.height());
    QRectF square(0, 0, side, side);
    square.moveCenter(box.center());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(square.topLeft());
    painter.scale(side / 24.0, side / 24.0);
    // Maps x to 24 - x inside the grid, so the back arrow's tip moves from x 4 to x 20.
    if (mirrored) {
        painter.translate(24, 0);
        painter.scale(-1, 1);
    }
    QPainterPath path = glyph(icon);
    // Where strokes overlap, as at the centre of the close cross, odd-even filling would leave a
    // hole.
    path.setFillRule(Qt::WindingFill);
    painter.fillPath(path, color);
    painter.restore();
}

ChatIconButton::ChatIconButton(ChatIcon icon, QColor color, int iconSize, QWidget *parent)
    : QAbstractButton(parent), m_icon(icon), m_color(color), m_iconSize(iconSize)
{
    setCursor(Qt::PointingHandCursor);
    // Focus comes by Tab and not by click, so a mouse press does not bring up the focus ring.
    setFocusPolicy(Qt::TabFocus);
    // Repaints on enter and leave, which paintEvent() needs to show and remove the hover circle.
    setAttribute(Qt::WA_Hover);
    setFixedSize(sizeHint());
}

void ChatIconButton::setIcon(ChatIcon icon)
{
    if (icon == m_icon)
        return;
    m_icon = icon;
    update();
}

void ChatIconButton::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void ChatIconButton::setIconSize(int size)
{
    if (size == m_iconSize)
        return;
    m_iconSize = size;
    // The fixed size derives from the icon size and must follow it.
    setFixedSize(sizeHint());
    update();
}

void ChatIconButton::setMirrored(bool mirrored)
{
    if (mirrored == m_mirrored)
        return;
    m_mirrored = mirrored;
    update();
}

void ChatIconButton::setLabel(const QString &label)
{
    setAccessibleName(label);
    setToolTip(label);
}

QSize ChatIconButton::sizeHint() const
{
    // Leaves 6 pixels on each side of the icon: a 22-pixel icon gives a 34-pixel button.
    const int side = m_iconSize + 12;
    return {side, side};
}

void ChatIconButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (underMouse() || isDown()) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, isDown() ? 60 : 28));
        p.drawEllipse(area);
    }
    if (hasFocus()) {
        p.setPen(QPen(QColor(0xFFFBA919), 1.5));
        p.setBrush(Qt::NoBrush);
        // The extra half pixel keeps the 1.5-wide ring inside the widget.
        p.drawEllipse(area.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    QRectF box(0, 0, m_iconSize, m_iconSize);
    box.moveCenter(QRectF(rect()).center());
    paintChatIcon(p, m_icon, box, m_color, m_mirrored);
}
