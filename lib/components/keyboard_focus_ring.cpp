#include "keyboard_focus_ring.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>

// Puts a ring on the control that gains focus from the keyboard and takes it away when focus leaves.
class KeyboardFocusWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    // Sees every event of the application: the type is checked before anything else.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::FocusIn: {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            auto *widget = qobject_cast<QWidget *>(watched);
            if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) && widget && !widget->isWindow())
                show(widget);
            break;
        }
        case QEvent::FocusOut:
            if (isRingTarget(watched))
                delete m_ring.data();
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            if (isRingTarget(watched))
                m_ring->follow();
            break;
        default:
            break;
        }
        return false;
    }

private:
    bool isRingTarget(const QObject *object) const { return m_ring && m_ring->target() == object; }

    void show(QWidget *widget)
    {
        delete m_ring.data();
        m_ring = new KeyboardFocusRing(widget);
        m_ring->follow();
    }

    QPointer<KeyboardFocusRing> m_ring;
};

void KeyboardFocusRing::install(QObject *owner)
{
    qApp->installEventFilter(new KeyboardFocusWatcher(owner));
}

KeyboardFocusRing::KeyboardFocusRing(QWidget *target) : QWidget(target->window()), m_target(target)
{
    setObjectName(QStringLiteral("keyboardFocusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

void KeyboardFocusRing::follow()
{
    if (!m_target || !m_target->isVisible()) {
        hide();
        return;
    }
    // Only the part of the control that can be seen, e.g. a message scrolled half out of its list.
    const QRect visible = m_target->visibleRegion().boundingRect();
    if (visible.isEmpty()) {
        hide();
        return;
    }
    const QPoint topLeft = m_target->mapTo(parentWidget(), visible.topLeft());
    setGeometry(QRect(topLeft, visible.size()).adjusted(-margin, -margin, margin, margin));
    raise();
    show();
    update();
}

void KeyboardFocusRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0xFB, 0xA9, 0x19), 2));
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
}
