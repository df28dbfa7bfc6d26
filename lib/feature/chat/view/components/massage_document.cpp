/*
 * Holds one message as a QTextDocument that grows by append() and is measured, hit-tested and
 * drawn without a widget. Text passes from append(), which trims and holds back blanks, to
 * insert(), which either hands the whole source to a MarkdownBuilder or writes plain text and
 * marks its links. In plain mode a document position is also an index into m_text, and the link
 * and word code relies on that; in Markdown mode the two differ, so positions go through a cursor.
 * Once the last piece is in, finish() lets the builder settle its open end.
 */
#include "massage_document.h"

#include "core/markdown/code_font.h"
#include "core/markdown/markdown_text.h"
#include "feature/chat/model/link_finder.h"
#include "markdown_builder.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBoundaryFinder>
#include <QTextDocumentFragment>
#include <QPainter>
#include <QTextBlock>
#include <QtMath>

const QColor MassageDocument::textColor{Qt::white};
const QColor MassageDocument::linkColor{0xFF448AFF};
// The link colour's red, green and blue at an alpha of 51 out of 255, a fifth of full strength.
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

MarkdownStyle markdownStyle(const QFont &font)
{
    MarkdownStyle style;
    style.font = font;
    // Needs a font sized in pixels: pixelSize() is -1 for one sized in points. The constructor
    // sets the pixel size before it calls this.
    style.mono = codeFont(font.pixelSize() - 1);
    style.text = MassageDocument::textColor;
    style.link = MassageDocument::linkColor;
    style.muted = QColor(0xFFB8B8B8);
    style.codeBackground = QColor(0xFF1C1C1C);
    style.codeHeader = QColor(0xFF3A3A3A);
    style.inlineCodeBackground = QColor(0xFF454545);
    style.tableBorder = QColor(0xFF6A6A6A);
    style.quoteBackground = QColor(0xFF363636);
    return style;
}

// The directional isolates LRI, RLI, FSI and PDI, invisible characters that textBetween() keeps
// out of the text it returns.
bool isIsolate(QChar c)
{
    return c.unicode() >= 0x2066 && c.unicode() <= 0x2069;
}

} // namespace

MassageDocument::MassageDocument(const QFont &font, Format format) : m_document(std::make_unique<QTextDocument>())
{
    // Without this, each appended piece would add to an undo history.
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
    // Made last, as the builder keeps a reference to the document and starts working on it at
    // once, with the final font.
    if (format == Format::markdown)
        m_markdown = std::make_unique<MarkdownBuilder>(*m_document, markdownStyle(f));
}

// For a text that is already complete: the direction is set last because the estimate is built up
// by append().
MassageDocument::MassageDocument(const QFont &font, const QString &text, Format format) : MassageDocument(font, format)
{
    append(text);
    finish();
    setDirection(estimatesRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
}

MassageDocument::~MassageDocument() = default;

// Blanks still held by append() are not added here, so they never reach the document.
void MassageDocument::finish()
{
    if (m_markdown)
        m_markdown->finish(m_text);
}

QString MassageDocument::visibleText() const
{
    return m_markdown ? markdownToPlainText(m_text) : m_text;
}

int MassageDocument::visibleLength() const
{
    // The document counts a closing paragraph separator even when empty, so an empty one has 1
    // character and a visible length of 0.
    return m_markdown ? m_document->characterCount() - 1 : int(m_text.size());
}

// Takes document positions. In Markdown mode they are clamped to the visible text, and the result
// can be shorter than the range, as isolates are removed.
QString MassageDocument::textBetween(int start, int end) const
{
    if (!m_markdown)
        return m_text.mid(start, end - start);
    QTextCursor c(m_document.get());
    c.setPosition(std::clamp(start, 0, visibleLength()));
    c.setPosition(std::clamp(end, 0, visibleLength()), QTextCursor::KeepAnchor);
    QString text = c.selection().toPlainText();
    text.removeIf(isIsolate);
    text.replace(QChar::LineSeparator, u'\n');
    return text;
}

std::pair<int, int> MassageDocument::wordAt(int position) const
{
    if (m_markdown) {
        QTextCursor c(m_document.get());
        c.setPosition(std::clamp(position, 0, visibleLength()));
        c.select(QTextCursor::WordUnderCursor);
        return {c.selectionStart(), c.selectionEnd()};
    }
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, m_text);
    words.setPosition(position);
    // A position on a word's first letter is already the start; stepping back from there would
    // give the item before. In "ab cd", position 3 stays at 3, while position 1 goes back to 0.
    const qsizetype start = words.isAtBoundary() && (words.boundaryReasons() & QTextBoundaryFinder::StartOfItem)
                                ? position
                                : words.toPreviousBoundary();
    // Looking for the start may have moved the finder, so it is put back before it looks for the
    // end.
    words.setPosition(position);
    const qsizetype end = words.toNextBoundary();
    return {int(start), int(end)};
}

QList<CodeBlockSpan> MassageDocument::codeBlocks() const
{
    return m_markdown ? m_markdown->codeBlocks() : QList<CodeBlockSpan>{};
}

// Blanks at the end of a piece wait in m_heldSpace until more text follows, so the shown text
// never ends in blanks. "Hi " shows "Hi"; a following "you" is then inserted as " you". Blanks
// before the first text are dropped.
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
    if (m_markdown) {
        m_text += insertion;
        m_estimate.append(insertion);
        m_markdown->update(m_text);
        return;
    }
    // Taken before the loop below moves m_lastWordStart: the old last word may go on in this
    // insertion, so link marking has to start there.
    const qsizetype from = m_lastWordStart;
    m_end.movePosition(QTextCursor::End);
    const qsizetype lastBreak = insertion.lastIndexOf(u'\n');
    if (lastBreak >= 0)
        m_paragraphLength = insertion.size() - lastBreak - 1;
    else
        m_paragraphLength += insertion.size();
    // A paragraph grown too long is split at its first blank in this insertion, searched from the
    // last line break on. If "ab\ncd ef" passes the limit, the blank at 5 becomes the break and
    // the new paragraph has length 2. With no blank, the paragraph stays whole until a later
    // insertion brings one.
    const qsizetype blank = m_paragraphLength > maxParagraphLength ? insertion.indexOf(u' ', std::max<qsizetype>(0, lastBreak)) : -1;
    if (blank >= 0) {
        // The blank becomes the paragraph's end: one character for one, so positions still match the text.
        m_end.insertText(insertion.first(blank), m_plain);
        m_end.insertBlock();
        m_end.insertText(insertion.mid(blank + 1), m_plain);
        m_paragraphLength = insertion.size() - blank - 1;
    } else {
        // The format is given explicitly, or text typed after a link would take on the link's
        // format.
        m_end.insertText(insertion, m_plain);
    }
    m_text += insertion;
    m_estimate.append(insertion);
    // Only the new characters are searched, from the end. With no blank among them the last word
    // just got longer and its start stays.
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
    // The second argument shifts the spans, so their starts count from the beginning of m_text and
    // serve as document positions.
    const QList<LinkSpan> links = findLinks(region, from);
    if (links.isEmpty() && !m_lastWordHasLink)
        return;
    QTextCursor c(m_document.get());
    // The word may have grown since it was marked, and its link may now be longer or gone, so the
    // old format is cleared first.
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
        // A link reaching into the last word can still change with the next piece; one that ends
        // before it is final.
        if (link.start + link.length > m_lastWordStart)
            m_lastWordHasLink = true;
    }
}

void MassageDocument::setDirection(Qt::LayoutDirection direction)
{
    if (direction == m_direction)
        return;
    m_direction = direction;
    if (m_markdown) {
        const Qt::LayoutDirection estimate = estimatesRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
        // A direction equal to the estimate forces nothing, so each block follows its own text;
        // only a differing one is imposed on the prose blocks.
        m_markdown->setForcedDirection(direction == estimate ? std::nullopt : std::optional(direction));
    }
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
    // Rounded up, so that a fraction of a pixel in the last line is not cut off.
    return qCeil(m_document->documentLayout()->documentSize().height());
}

int MassageDocument::hitTest(QPointF point) const
{
    // A fuzzy hit gives the nearest position for a point beside the text.
    return m_document->documentLayout()->hitTest(point, Qt::FuzzyHit);
}

QString MassageDocument::anchorAt(QPointF point) const
{
    return m_document->documentLayout()->anchorAt(point);
}

// A block's layout drops its shaped glyphs once laid out, so every paint would shape its lines again:
// the blocks in view keep them, and a frame redraws them at the cost of drawing alone.
void MassageDocument::keepShapesOfBlocksIn(const QRectF &clip) const
{
    // Starts at the block nearest the clip's top, or at position 0 when nothing is hit, and stops
    // at the first block that begins below the clip.
    QAbstractTextDocumentLayout *layout = m_document->documentLayout();
    const int first = layout->hitTest(clip.topLeft(), Qt::FuzzyHit);
    for (QTextBlock block = m_document->findBlock(std::max(0, first)); block.isValid(); block = block.next()) {
        if (layout->blockBoundingRect(block).top() > clip.bottom())
            break;
        block.layout()->setCacheEnabled(true);
    }
}

void MassageDocument::draw(QPainter &painter, const QRectF &clip, int selectionStart, int selectionEnd,
                           const QColor &highlight) const
{
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = clip;
    context.palette.setColor(QPalette::Text, textColor);
    // An empty or reversed range draws no highlight, so callers pass the smaller position first.
    if (selectionEnd > selectionStart) {
        QAbstractTextDocumentLayout::Selection selection;
        selection.cursor = QTextCursor(m_document.get());
        selection.cursor.setPosition(selectionStart);
        selection.cursor.setPosition(selectionEnd, QTextCursor::KeepAnchor);
        selection.format.setBackground(highlight);
        selection.format.setForeground(Qt::white);
        context.selections.append(selection);
    }
    // Has to come before drawing, so that the glyphs shaped by this paint are already kept for the
    // next.
    keepShapesOfBlocksIn(clip);
    m_document->documentLayout()->draw(&painter, context);
}
