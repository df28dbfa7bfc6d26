/*
 * Draws the two marks of a voice recording: a bin that reports its bounds through a key, and a
 * microphone icon moved by a stream of positions. Both let mouse events pass through, so they do
 * not disturb the press that drives them.
 */
#include "record_targets.h"

#include "chat_icons.h"
#include "feature/chat/model/component_key.h"
#include "feature/chat/model/position_stream.h"

#include <QPainter>

namespace {
const QColor binRed{0xFFF44336};
}

DeleteTarget::DeleteTarget(ComponentKey *key, QWidget *parent) : QWidget(parent), m_key(key)
{
    setObjectName(QStringLiteral("deleteTarget"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFixedSize(outlinedSize, outlinedSize);
    if (m_key)
        m_key->attach([self = QPointer<DeleteTarget>(this)]() -> QRectF {
            // A hidden or destroyed bin answers with an empty rectangle.
            return self && self->isVisible() ? self->paintedBounds() : QRectF();
        });
}

DeleteTarget::~DeleteTarget()
{
    if (m_key)
        m_key->detach();
}

void DeleteTarget::setInCancel(bool inCancel)
{
    if (inCancel == m_inCancel)
        return;
    m_inCancel = inCancel;
    // The size grows from 25 to 29 with the filled icon, and the bounds given through the key grow
    // with it.
    const int side = inCancel ? filledSize : outlinedSize;
    setFixedSize(side, side);
    update();
}

QRectF DeleteTarget::paintedBounds() const
{
    return QRectF(mapTo(window(), QPoint(0, 0)), QSizeF(size()));
}

void DeleteTarget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintChatIcon(p, m_inCancel ? ChatIcon::deleteForever : ChatIcon::deleteOutline, QRectF(rect()), binRed);
}

MicFollower::MicFollower(PositionStream *stream, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("micFollower"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFixedSize(side, side);
    hide();
    if (stream) {
        connect(stream, &PositionStream::positionAdded, this, &MicFollower::follow);
        // A position sent before this widget existed is applied at once.
        if (stream->last())
            follow(*stream->last());
    }
}

void MicFollower::follow(QPointF position)
{
    m_has = true;
    // Position 200, 600 puts the centre at 212, 645 and the corner at 200, 633, which is then
    // converted from window to parent coordinates.
    const QPointF centre = position + dropPoint;
    const QPoint topLeft = (centre - QPointF(side / 2.0, side / 2.0)).toPoint();
    move(parentWidget() ? parentWidget()->mapFrom(window(), topLeft) : topLeft);
    show();
    raise();
}

void MicFollower::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintChatIcon(p, ChatIcon::mic, QRectF(rect()), Qt::white);
}
