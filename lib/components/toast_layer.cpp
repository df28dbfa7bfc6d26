/*
 * Shows one message at a time in a label on a see-through layer covering its parent. Each
 * showToast() restyles, sizes and places the label, raises the layer and restarts a single-shot
 * timer that hides the label, so a new message replaces the current one and gets the full time. An
 * event filter on the parent keeps layer and label in position when the parent is resized.
 */
#include "toast_layer.h"

#include <QAccessible>
#include <QEvent>

ToastLayer::ToastLayer(QWidget *parent) : QWidget(parent), m_label(new QLabel(this))
{
    // The layer covers the whole parent, so mouse events have to pass through to the pages
    // beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    m_label->setObjectName(QStringLiteral("toast"));
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignCenter);
    applyLook({QColor(Qt::white), QColor(40, 40, 40, 235), 14, QString()});
    m_label->hide();
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, m_label, &QLabel::hide);
    // The parent must not be null, as it is used here and gives the layer its size.
    parent->installEventFilter(this);
    setGeometry(parent->rect());
}

void ToastLayer::applyLook(const Look &look)
{
    const QString family = look.family.isEmpty() ? QString() : QStringLiteral(" font-family: '%1';").arg(look.family);
    m_label->setStyleSheet(QStringLiteral("QLabel#toast { background: %1; color: %2;"
                                          " border: 1px solid #FBA919; border-radius: 10px; padding: 10px 18px;"
                                          " font-size: %3px;%4 }")
                               .arg(look.background.name(QColor::HexArgb), look.color.name(QColor::HexArgb))
                               .arg(look.pixelSize)
                               .arg(family));
}

void ToastLayer::showToast(const QString &text)
{
    showToast(text, {QColor(Qt::white), QColor(40, 40, 40, 235), 14, QString()});
}

void ToastLayer::showToast(const QString &text, const Look &look)
{
    applyLook(look);
    m_label->setText(text);
    // Two thirds of the layer's width but at least 200: a width of 900 allows 600, and 240 still
    // allows 200.
    m_label->setMaximumWidth(qMax(200, width() * 2 / 3));
    m_label->adjustSize();
    place();
    m_label->show();
    raise();
    m_timer.start(displayMs);
    // The alert event lets a screen reader announce text that does not take the focus.
    QAccessibleEvent alert(m_label, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

bool ToastLayer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        place();
    }
    return QWidget::eventFilter(watched, event);
}

void ToastLayer::place()
{
    const QSize s = m_label->sizeHint().boundedTo(QSize(m_label->maximumWidth(), height()));
    m_label->resize(s);
    m_label->move((width() - s.width()) / 2, height() - s.height() - 40);
}
