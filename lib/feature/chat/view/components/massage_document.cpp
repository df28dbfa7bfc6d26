#include "massage_document.h"

#include "feature/chat/model/link_finder.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QtMath>

const QColor MassageDocument::textColor{Qt::white};
const QColor MassageDocument::linkColor{0xFF448AFF};
const QColor MassageDocument::linkBackground{0x44, 0x8A, 0xFF, 51};

namespace {

qsizetype leadingSpace(QStringView s)
{
    qsizetype i = 0;
    while (i < s.size() && s[i].isSpace())
        ++i;
    return i;
}

qsizetype trailingSpace(QStringView s)
{
    qsizetype i = s.size();
    while (i > 0 && s[i - 1].isSpace())
        --i;
    return s.size() - i;
}

} // namespace

MassageDocument::MassageDocument(const QFont &font) : m_document(std::make_unique<QTextDocument>())
{
    m_document->setUndoRedoEnabled(false);
    m_document->setDocumentMargin(0);
    QFont f = font;
    f.setPixelSize(fontPixelSize);
    m_document->setDefaultFont(f);
    QTextOption option = m_document->defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(m_direction);
    m_document->setDefaultTextOption(option);
    m_plain.setForeground(textColor);
    m_end = QTextCursor(m_document.get());
}

MassageDocument::MassageDocument(const QFont &font, const QString &text) : MassageDocument(font)
{
    append(text);
    setDirection(estimatesRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
}

void MassageDocument::append(QStringView piece)
{
    if (m_text.isEmpty())
        piece = piece.mid(leadingSpace(piece));
    const qsizetype tail = trailingSpace(piece);
    const QStringView body = piece.first(piece.size() - tail);
    if (body.isEmpty()) {
        if (!m_text.isEmpty())
            m_heldSpace += piece;
        return;
    }
    QString insertion = m_heldSpace;
    insertion += body;
    m_heldSpace = piece.last(tail).toString();
    // Carriage returns would make empty paragraphs of their own.
    insertion.remove(u'\r');
    if (!insertion.isEmpty())
        insert(insertion);
}

void MassageDocument::insert(const QString &insertion)
{
    const qsizetype from = m_lastWordStart;
    m_end.movePosition(QTextCursor::End);
    const qsizetype lastBreak = insertion.lastIndexOf(u'\n');
    if (lastBreak >= 0)
        m_paragraphLength = insertion.size() - lastBreak - 1;
    else
        m_paragraphLength += insertion.size();
    const qsizetype blank = m_paragraphLength > maxParagraphLength ? insertion.indexOf(u' ', std::max<qsizetype>(0, lastBreak)) : -1;
    if (blank >= 0) {
        // The blank becomes the paragraph's end: one character for one, so positions still match the text.
        m_end.insertText(insertion.first(blank), m_plain);
        m_end.insertBlock();
        m_end.insertText(insertion.mid(blank + 1), m_plain);
        m_paragraphLength = insertion.size() - blank - 1;
    } else {
        m_end.insertText(insertion, m_plain);
    }
    m_text += insertion;
    m_estimate.append(insertion);
    for (qsizetype i = m_text.size() - 1; i >= m_text.size() - insertion.size(); --i) {
        if (m_text[i].isSpace()) {
            m_lastWordStart = i + 1;
            break;
        }
    }
    markLinks(from);
}

// Looks again at the text from the start of what was the last word: addresses cannot span a blank,
// so everything before it is settled.
void MassageDocument::markLinks(qsizetype from)
{
    const QStringView region = QStringView(m_text).mid(from);
    const QList<LinkSpan> links = findLinks(region, from);
    if (links.isEmpty() && !m_lastWordHasLink)
        return;
    QTextCursor c(m_document.get());
    if (m_lastWordHasLink) {
        c.setPosition(int(from));
        c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        c.setCharFormat(m_plain);
    }
    m_lastWordHasLink = false;
    for (const LinkSpan &link : links) {
        QTextCharFormat format = m_plain;
        format.setAnchor(true);
        format.setAnchorHref(link.url);
        format.setForeground(linkColor);
        format.setBackground(linkBackground);
        c.setPosition(int(link.start));
        c.setPosition(int(link.start + link.length), QTextCursor::KeepAnchor);
        c.setCharFormat(format);
        if (link.start + link.length > m_lastWordStart)
            m_lastWordHasLink = true;
    }
}

void MassageDocument::setDirection(Qt::LayoutDirection direction)
{
    if (direction == m_direction)
        return;
    m_direction = direction;
    QTextOption option = m_document->defaultTextOption();
    option.setTextDirection(direction);
    m_document->setDefaultTextOption(option);
}

void MassageDocument::setTextWidth(int width)
{
    if (width == m_width)
        return;
    m_width = width;
    m_document->setTextWidth(width);
}

int MassageDocument::height() const
{
    return qCeil(m_document->documentLayout()->documentSize().height());
}

int MassageDocument::hitTest(QPointF point) const
{
    return m_document->documentLayout()->hitTest(point, Qt::FuzzyHit);
}

QString MassageDocument::anchorAt(QPointF point) const
{
    return m_document->documentLayout()->anchorAt(point);
}

void MassageDocument::draw(QPainter &painter, const QRectF &clip, int selectionStart, int selectionEnd,
                           const QColor &highlight) const
{
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = clip;
    context.palette.setColor(QPalette::Text, textColor);
    if (selectionEnd > selectionStart) {
        QAbstractTextDocumentLayout::Selection selection;
        selection.cursor = QTextCursor(m_document.get());
        selection.cursor.setPosition(selectionStart);
        selection.cursor.setPosition(selectionEnd, QTextCursor::KeepAnchor);
        selection.format.setBackground(highlight);
        selection.format.setForeground(Qt::white);
        context.selections.append(selection);
    }
    m_document->documentLayout()->draw(&painter, context);
}
