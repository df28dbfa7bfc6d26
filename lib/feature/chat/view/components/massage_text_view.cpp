/*
 * Shows one message's document as selectable text and turns mouse, keyboard and menu input into a
 * selection, a copy or an opened link. The selection is a pair of positions in the document:
 * m_anchor stays where it began and m_position follows the pointer, so either may be the larger. A
 * press sets them and starts a drag, moves extend it, and the release decides whether it was a
 * click on a link. The copy buttons are real child widgets laid over the painted text, so
 * syncCodeButtons must run again whenever the document or the width changes.
 */
#include "massage_text_view.h"

#include "chat_icons.h"
#include "markdown_writer.h"
#include "massage_document.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

MassageTextView::MassageTextView(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::IBeamCursor);
    // Without tracking, moves would arrive only while a button is held and the cursor could not
    // change over a link.
    setMouseTracking(true);
    setAttribute(Qt::WA_NoSystemBackground);
}

// Both positions count into the old document, so they go back to 0 with it. Passing the same
// pointer does nothing even if the text has grown; call refresh() for that.
void MassageTextView::setDocument(MassageDocument *document)
{
    if (document == m_document)
        return;
    m_document = document;
    m_anchor = m_position = 0;
    m_pressedLink.clear();
    refresh();
}

void MassageTextView::setCodeCopyLabel(const QString &label)
{
    m_codeCopyLabel = label;
    for (ChatIconButton *button : std::as_const(m_codeButtons))
        button->setLabel(label);
}

QList<ChatIconButton *> MassageTextView::codeCopyButtons() const
{
    QList<ChatIconButton *> shown;
    for (ChatIconButton *button : m_codeButtons)
        if (!button->isHidden())
            shown.append(button);
    return shown;
}

void MassageTextView::refresh()
{
    syncCodeButtons();
    update();
}

void MassageTextView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    syncCodeButtons();
}

// One button per code block, at the end of its label line; buttons not needed are hidden, not deleted.
void MassageTextView::syncCodeButtons()
{
    const QList<CodeBlockSpan> blocks = m_document ? m_document->codeBlocks() : QList<CodeBlockSpan>{};
    // The pool grows to the largest number of blocks seen. A button belongs to an index, not to a
    // certain block, so it can serve whichever document is shown.
    while (m_codeButtons.size() < blocks.size()) {
        auto *button = new ChatIconButton(ChatIcon::copy, Qt::white, 14, this);
        button->setObjectName(QStringLiteral("codeCopyButton"));
        button->setLabel(m_codeCopyLabel);
        button->setFocusPolicy(Qt::StrongFocus);
        const qsizetype index = m_codeButtons.size();
        connect(button, &QAbstractButton::clicked, this, [this, index] {
            if (!m_document)
                return;
            // The blocks are read again at the click, so the copy holds the code as it is then,
            // and an index past the end is ignored.
            const QList<CodeBlockSpan> now = m_document->codeBlocks();
            if (index >= now.size())
                return;
            QApplication::clipboard()->setText(now.at(index).code);
            if (m_onCodeCopied)
                m_onCodeCopied();
        });
        // Each new button follows the previous one in the tab order, and the first follows the
        // text itself.
        QWidget::setTabOrder(m_codeButtons.isEmpty() ? static_cast<QWidget *>(this) : m_codeButtons.last(), button);
        m_codeButtons.append(button);
    }
    QAbstractTextDocumentLayout *layout = m_document ? m_document->document().documentLayout() : nullptr;
    for (qsizetype i = 0; i < m_codeButtons.size(); ++i) {
        ChatIconButton *button = m_codeButtons.at(i);
        if (i >= blocks.size() || !layout) {
            button->hide();
            continue;
        }
        const QTextBlock header = m_document->document().findBlock(blocks.at(i).headerPosition);
        const QRectF rect = layout->blockBoundingRect(header);
        const QSize size = button->sizeHint();
        // The block's rectangle is used directly as widget coordinates. With a label line at top
        // 40, 24 high and ending at 300, a 14 by 14 button goes to 282, 45: 4 pixels from the end
        // and centred in height.
        button->setGeometry(int(rect.right()) - size.width() - 4, int(rect.top() + (rect.height() - size.height()) / 2),
                            size.width(), size.height());
        button->show();
    }
}

QString MassageTextView::selectedText() const
{
    if (!m_document)
        return {};
    // A backward drag leaves the anchor behind the position: anchor 12 and position 5 still give
    // the text from 5 to 12.
    return m_document->textBetween(std::min(m_anchor, m_position), std::max(m_anchor, m_position));
}

void MassageTextView::selectAll()
{
    if (!m_document)
        return;
    m_anchor = 0;
    m_position = m_document->visibleLength();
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
    // The highlight is amber with focus and pale without, which is why both focus handlers ask for
    // a repaint.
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
    // Shift keeps the old anchor, so the click extends the selection instead of starting a new
    // one.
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
    // Only a changed text position counts as movement, so a small shake of the hand within one
    // position is still a click.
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
    // A link opens only if press and release hit the same link and the selection did not move
    // between them.
    if (!m_moved && !link.isEmpty() && link == m_pressedLink && m_onLink)
        m_onLink(link);
    m_pressedLink.clear();
}

void MassageTextView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!m_document || event->button() != Qt::LeftButton)
        return;
    // The drag flag stays false here, so moving the mouse after a double-click leaves the chosen
    // word alone.
    const auto [start, end] = m_document->wordAt(m_document->hitTest(event->position()));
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
    // The labels use the translation context of Qt's own text widgets, so translations loaded for
    // Qt apply to them.
    QAction *copy = menu.addAction(QCoreApplication::translate("QWidgetTextControl", "&Copy"));
    copy->setEnabled(hasSelection());
    QAction *all = menu.addAction(QCoreApplication::translate("QWidgetTextControl", "Select All"));
    // Closing the menu without a choice gives null, which matches neither action.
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
