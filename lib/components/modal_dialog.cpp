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

namespace {

// Dims the window under an open dialog; it takes no input itself (the dialog is modal).
class Barrier : public QWidget {
public:
    explicit Barrier(QWidget *window) : QWidget(window)
    {
        setObjectName(QStringLiteral("dialogBarrier"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(window->rect());
        window->installEventFilter(this);
        show();
        raise();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 0, 138));
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return false;
    }
};

} // namespace

ModalDialog::~ModalDialog()
{
    delete m_barrier;
}

void ModalDialog::present()
{
    if (parentWidget() && !m_barrier)
        m_barrier = new Barrier(parentWidget()->window());
    connect(this, &QDialog::finished, this, [this] {
        if (m_barrier)
            m_barrier->deleteLater();
    });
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
