#include "toast_layer.h"

#include <QAccessible>
#include <QEvent>

ToastLayer::ToastLayer(QWidget *parent) : QWidget(parent), m_label(new QLabel(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    m_label->setObjectName(QStringLiteral("toast"));
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setStyleSheet(QStringLiteral("QLabel#toast { background: rgba(40,40,40,235); color: white;"
                                          " border: 1px solid #FBA919; border-radius: 10px; padding: 10px 18px;"
                                          " font-size: 14px; }"));
    m_label->hide();
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, m_label, &QLabel::hide);
    parent->installEventFilter(this);
    setGeometry(parent->rect());
}

void ToastLayer::showToast(const QString &text)
{
    m_label->setText(text);
    m_label->setMaximumWidth(qMax(200, width() * 2 / 3));
    m_label->adjustSize();
    place();
    m_label->show();
    raise();
    m_timer.start(displayMs);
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
