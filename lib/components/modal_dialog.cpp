/*
 * Runs frameless panel dialogs, and can place any other QDialog the same way. present() hands over
 * to presentOver(), which first attaches a placement helper to the dialog, then sizes the dialog
 * to its content and opens it. The helper dims the owner's window and recentres the dialog through
 * event filters on both, until the dialog finishes or is destroyed. Escape and close requests are
 * swallowed, so a dialog is meant to end through done(), which lifts the refusal.
 */
#include "modal_dialog.h"

#include "config/lang/toolkit_translations.h"

#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QPointer>
#include <QRegion>

namespace {

// Dims the window under an open dialog; it takes no input itself (the dialog is modal).
class Barrier : public QWidget {
public:
    explicit Barrier(QWidget *window) : QWidget(window)
    {
        setObjectName(QStringLiteral("dialogBarrier"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(window->rect());
        // A child added to a window that is already on screen stays hidden until it is shown
        // explicitly.
        show();
        raise();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 0, 138));
    }
};

// Keeps a dialog centred over its owner's window and the window dimmed while the dialog lives.
class DialogPlacement : public QObject {
public:
    DialogPlacement(QDialog *dialog, QWidget *window) : QObject(dialog), m_dialog(dialog), m_window(window)
    {
        m_barrier = new Barrier(window);
        window->installEventFilter(this);
        dialog->installEventFilter(this);
        // Lifts the dimming as soon as the dialog finishes; the destructor covers a dialog
        // destroyed without finishing. m_barrier is a QPointer, so the second release() deletes
        // null.
        connect(dialog, &QDialog::finished, this, &DialogPlacement::release);
    }
    ~DialogPlacement() override { release(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (watched == m_window && (type == QEvent::Resize || type == QEvent::Move)) {
            if (m_barrier)
                m_barrier->setGeometry(m_window->rect());
            centre();
        } else if (watched == m_dialog && (type == QEvent::Resize || type == QEvent::Show)) {
            centre();
        }
        return false;
    }

private:
    void centre()
    {
        if (!m_window)
            return;
        QRect box = m_dialog->geometry();
        // Both rectangles are in screen coordinates. An 800 × 600 window at (100, 100) has its
        // centre at (499, 399), which puts a 300 × 200 dialog at (350, 300).
        box.moveCenter(m_window->geometry().center());
        m_dialog->move(box.topLeft());
    }
    void release() { delete m_barrier; }

    QDialog *m_dialog;
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_barrier;
};

} // namespace

ModalDialog::ModalDialog(QWidget *owner) : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // The dialog deletes itself once closed, so a pointer kept to it must be able to notice that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setAccessibleDescription(toolkitDialogLabel(m_alert));
}

void ModalDialog::setAlert(bool alert)
{
    m_alert = alert;
    setAccessibleDescription(toolkitDialogLabel(m_alert));
}

void ModalDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        setAccessibleDescription(toolkitDialogLabel(m_alert));
    QDialog::changeEvent(event);
}

void ModalDialog::presentOver(QDialog *dialog)
{
    QWidget *window = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    // Created before the sizing and opening below, so its filter sees the resize and show events
    // that centre the dialog. Without a parent there is neither dimming nor centring.
    if (window)
        new DialogPlacement(dialog, window);
    fitToContents(dialog);
    dialog->open();
    dialog->activateWindow();
}

void ModalDialog::fitToContents(QDialog *dialog)
{
    // Style and fonts must be settled before anything is measured.
    dialog->ensurePolished();
    QLayout *layout = dialog->layout();
    if (!layout) {
        dialog->adjustSize();
        return;
    }
    layout->activate();
    const QSize hint = layout->totalSizeHint().expandedTo(dialog->minimumSize()).boundedTo(dialog->maximumSize());
    // Wrapped text changes height with width, so the height is asked for at the final width: with
    // a hint of 300 and a minimum of 400, it is computed for 400.
    const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(hint.width()) : hint.height();
    dialog->resize(hint.width(), qBound(dialog->minimumHeight(), height, dialog->maximumHeight()));
}

void ModalDialog::present()
{
    presentOver(this);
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
    p.fillPath(panelShape(), QColor(panelColor));
}

void ModalDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Without a compositor an X11 window has no see-through pixels: cut it to the panel instead.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        setMask(QRegion(panelShape().toFillPolygon().toPolygon()));
}



void ModalDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // QDialog would call reject() here; other keys still reach it.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ModalDialog::done(int result)
{
    // Raised before the base call, so that a close event arriving while the dialog finishes is
    // accepted by closeEvent().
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
