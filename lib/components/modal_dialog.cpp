#include "modal_dialog.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QRegion>

ModalDialog::ModalDialog(QWidget *owner) : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    if (owner && owner->window())
        owner->window()->installEventFilter(this);
}

void ModalDialog::present()
{
    adjustSize();
    centreOverOwner();
    open();
    activateWindow();
}

QPainterPath ModalDialog::panelShape() const
{
    QPainterPath path;
    path.addRect(QRectF(rect()));
    return path;
}

void ModalDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(panelShape(), m_panelColor);
}

void ModalDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Without a compositor an X11 window has no see-through pixels: cut it to the panel instead.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        setMask(QRegion(panelShape().toFillPolygon().toPolygon()));
    centreOverOwner();
}

void ModalDialog::centreOverOwner()
{
    QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (!owner)
        return;
    QRect box = geometry();
    box.moveCenter(owner->geometry().center());
    move(box.topLeft());
}

bool ModalDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move)
        centreOverOwner();
    return QDialog::eventFilter(watched, event);
}

void ModalDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ModalDialog::done(int result)
{
    m_closingAllowed = true;
    QDialog::done(result);
}

void ModalDialog::closeEvent(QCloseEvent *event)
{
    // The window system's close request (a shortcut, a panel) does not dismiss it; done() does.
    if (!m_closingAllowed) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
