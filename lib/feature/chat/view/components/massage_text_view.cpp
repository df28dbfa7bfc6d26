#include "massage_text_view.h"

#include "massage_document.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBoundaryFinder>

MassageTextView::MassageTextView(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::IBeamCursor);
    setMouseTracking(true);
    setAttribute(Qt::WA_NoSystemBackground);
}

void MassageTextView::setDocument(MassageDocument *document)
{
    if (document == m_document)
        return;
    m_document = document;
    m_anchor = m_position = 0;
    m_pressedLink.clear();
    update();
}

QString MassageTextView::selectedText() const
{
    if (!m_document)
        return {};
    return m_document->textBetween(std::min(m_anchor, m_position), std::max(m_anchor, m_position));
}

void MassageTextView::selectAll()
{
    if (!m_document)
        return;
    m_anchor = 0;
    m_position = int(m_document->text().size());
    update();
}

void MassageTextView::clearSelection()
{
    if (!hasSelection())
        return;
    m_anchor = m_position;
    update();
}

void MassageTextView::paintEvent(QPaintEvent *event)
{
    if (!m_document)
        return;
    QPainter p(this);
    const QColor highlight = hasFocus() ? QColor(0xFF, 0xA9, 0x19, 110) : QColor(255, 255, 255, 60);
    m_document->draw(p, event->rect(), std::min(m_anchor, m_position), std::max(m_anchor, m_position), highlight);
}

void MassageTextView::mousePressEvent(QMouseEvent *event)
{
    if (!m_document || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const int at = m_document->hitTest(event->position());
    m_pressedLink = m_document->anchorAt(event->position());
    if (event->modifiers() & Qt::ShiftModifier) {
        m_position = at;
    } else {
        m_anchor = m_position = at;
    }
    m_dragging = true;
    m_moved = false;
    update();
}

void MassageTextView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_document)
        return;
    if (!m_dragging) {
        setCursor(m_document->anchorAt(event->position()).isEmpty() ? Qt::IBeamCursor : Qt::PointingHandCursor);
        return;
    }
    const int at = m_document->hitTest(event->position());
    if (at != m_position) {
        m_position = at;
        m_moved = true;
        update();
    }
}

void MassageTextView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_document || event->button() != Qt::LeftButton || !m_dragging) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_dragging = false;
    const QString link = m_document->anchorAt(event->position());
    if (!m_moved && !link.isEmpty() && link == m_pressedLink && m_onLink)
        m_onLink(link);
    m_pressedLink.clear();
}

void MassageTextView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!m_document || event->button() != Qt::LeftButton)
        return;
    const QString &text = m_document->text();
    const int at = m_document->hitTest(event->position());
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
    words.setPosition(at);
    const qsizetype start = words.isAtBoundary() && (words.boundaryReasons() & QTextBoundaryFinder::StartOfItem)
                                ? at
                                : words.toPreviousBoundary();
    words.setPosition(at);
    const qsizetype end = words.toNextBoundary();
    if (start >= 0 && end > start) {
        m_anchor = int(start);
        m_position = int(end);
        update();
    }
}

void MassageTextView::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MassageTextView::contextMenuEvent(QContextMenuEvent *event)
{
    if (!m_document)
        return;
    QMenu menu(this);
    QAction *copy = menu.addAction(QCoreApplication::translate("QWidgetTextControl", "&Copy"));
    copy->setEnabled(hasSelection());
    QAction *all = menu.addAction(QCoreApplication::translate("QWidgetTextControl", "Select All"));
    QAction *chosen = menu.exec(event->globalPos());
    if (chosen == copy)
        copySelection();
    else if (chosen == all)
        selectAll();
}

void MassageTextView::focusInEvent(QFocusEvent *event)
{
    update();
    QWidget::focusInEvent(event);
}

void MassageTextView::focusOutEvent(QFocusEvent *event)
{
    update();
    QWidget::focusOutEvent(event);
}

void MassageTextView::copySelection() const
{
    if (hasSelection())
        QApplication::clipboard()->setText(selectedText());
}
