/*
 * Shows an error text with a button under it and passes the button's clicks on as
 * retryRequested(). No layout object is involved: place() sets the geometry of both children by
 * hand and runs again when the text, the labels, the size, the font or the layout direction
 * changes. The widget does not set its own height; heightFor() tells how much a text needs at a
 * given width.
 */
#include "failure_line.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

namespace {

// Muted: readable on the dark list without the alarm of a bright red. A style sheet, as the app's own
// style sheet outranks a palette.
const auto errorStyle = QStringLiteral("QLabel { color: #E08A80; background: transparent; }");

int textHeight(const QString &text, int width, const QFont &font)
{
    // The rectangle is 2^20 high so that only the width limits the wrapped text; a width of 0 or
    // less is measured as 1.
    return QFontMetrics(font).boundingRect(QRect(0, 0, std::max(1, width), 1 << 20), Qt::TextWordWrap, text).height();
}

} // namespace

FailureLine::FailureLine(QWidget *parent) : QWidget(parent), m_label(new QLabel(this)), m_retry(new QPushButton(this))
{
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Must follow the interaction flags, as making a label selectable by mouse also gives it click
    // focus.
    m_label->setFocusPolicy(Qt::NoFocus);
    m_label->setStyleSheet(errorStyle);
    m_retry->setFocusPolicy(Qt::StrongFocus);
    m_retry->setCursor(Qt::PointingHandCursor);
    m_retry->setStyleSheet(QStringLiteral(
        "QPushButton { background: transparent; color: #FBA919; border: 1px solid #FBA919; border-radius: 4px;"
        " padding: 0 12px; }"
        "QPushButton:hover { background: #2D2D2D; }"
        "QPushButton:focus { border: 2px solid #FBA919; background: #2D2D2D; }"));
    connect(m_retry, &QPushButton::clicked, this, &FailureLine::retryRequested);
}

void FailureLine::setText(const QString &text)
{
    m_label->setText(text);
    m_label->setAccessibleDescription(text);
    place();
}

QString FailureLine::text() const
{
    return m_label->text();
}

void FailureLine::setLabels(const QString &name, const QString &retry, const QString &retryHint)
{
    setAccessibleName(name);
    m_label->setAccessibleName(name);
    m_retry->setText(retry);
    m_retry->setAccessibleName(retry);
    m_retry->setAccessibleDescription(retryHint);
    m_retry->setToolTip(retryHint);
    place();
}

int FailureLine::heightFor(const QString &text, int width, const QFont &font)
{
    // Has to agree with place(): for a text 20 high the button takes 26 to 56, and the gap below
    // it makes 62. The font must be the label's own.
    return textHeight(text, width, font) + gap + buttonHeight + gap;
}

void FailureLine::place()
{
    const int textAt = textHeight(m_label->text(), width(), m_label->font());
    m_label->setGeometry(0, 0, width(), textAt);
    const int buttonWidth = m_retry->sizeHint().width();
    const int x = layoutDirection() == Qt::RightToLeft ? width() - buttonWidth : 0;
    m_retry->setGeometry(x, textAt + gap, buttonWidth, buttonHeight);
}

void FailureLine::resizeEvent(QResizeEvent *)
{
    place();
}

void FailureLine::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::FontChange)
        place();
    QWidget::changeEvent(event);
}
