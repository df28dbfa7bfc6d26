#include "markdown_builder.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>

namespace {

using Kind = MarkdownChunker::Kind;

// Where a fence's code starts: after its opening line.
qsizetype codeStartOf(const QString &text, qsizetype start, qsizetype end)
{
    const qsizetype eol = text.indexOf(u'\n', start);
    return eol < 0 || eol >= end ? end : eol + 1;
}

// Where a closed fence's code ends: before its closing line, or at the end when it never closed.
qsizetype codeEndOf(const QString &text, qsizetype start, qsizetype end)
{
    const qsizetype codeStart = codeStartOf(text, start, end);
    qsizetype lineEnd = end;
    if (lineEnd > codeStart && text[lineEnd - 1] == u'\n')
        --lineEnd;
    if (lineEnd > codeStart) {
        const qsizetype lineStart = text.lastIndexOf(u'\n', lineEnd - 1) + 1;
        const FenceOpening opening = fenceOpening(QStringView(text).mid(start, codeStart - start));
        if (lineStart >= codeStart
            && closesFence(QStringView(text).mid(lineStart, lineEnd - lineStart), opening.mark, opening.length))
            return std::max(codeStart, lineStart - 1);
    }
    return end > codeStart && text[end - 1] == u'\n' ? end - 1 : end;
}

QString languageOf(const QString &text, qsizetype start, qsizetype codeStart)
{
    QStringView opening = QStringView(text).mid(start, codeStart - start).trimmed();
    while (!opening.isEmpty() && (opening.front() == u'`' || opening.front() == u'~'))
        opening = opening.mid(1);
    opening = opening.trimmed();
    const qsizetype blank = opening.indexOf(u' ');
    return (blank < 0 ? opening : opening.first(blank)).toString();
}

// Whether whole lines (each ending in a line break) hold one with nothing but blanks.
bool hasBlankLine(QStringView lines)
{
    bool blank = true;
    for (const QChar c : lines) {
        if (c == u'\n') {
            if (blank)
                return true;
            blank = true;
        } else if (c != u' ' && c != u'\t' && c != u'\r') {
            blank = false;
        }
    }
    return false;
}

// The direction of the first strong character, if any.
std::optional<Qt::LayoutDirection> strongDirection(const QString &text)
{
    for (const QChar c : text) {
        switch (c.direction()) {
        case QChar::DirL: return Qt::LeftToRight;
        case QChar::DirR:
        case QChar::DirAL: return Qt::RightToLeft;
        default: break;
        }
    }
    return std::nullopt;
}

// Finding and loading a font takes tens of milliseconds the first time: the fonts answers use, with
// the fallback for Arabic, are loaded with the first document, before any piece has to be shown.
void loadFonts(MarkdownWriter &writer, const QFont &font)
{
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    QTextDocument sample;
    sample.setDefaultFont(font);
    QTextCursor cursor(&sample);
    QList<QTextCharFormat> formats{writer.blockCharFormat(), writer.codeFormat()};
    for (int level = 1; level <= 4; ++level)
        formats.append(writer.blockCharFormat(level));
    for (const bool bold : {false, true})
        for (const bool italic : {false, true}) {
            QTextCharFormat format = writer.blockCharFormat();
            format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
            format.setFontItalic(italic);
            formats.append(format);
        }
    for (const QTextCharFormat &format : formats)
        cursor.insertText(QStringLiteral("Aa 1 \u0639\u0631\u0628\u064A "), format);
    sample.setTextWidth(400);
    sample.documentLayout()->documentSize();
}

} // namespace

MarkdownBuilder::MarkdownBuilder(QTextDocument &document, MarkdownStyle style)
    : m_document(document), m_style(std::move(style)), m_cursor(&document)
{
    m_document.setIndentWidth(20);
    bool unused = false;
    MarkdownWriter writer(m_cursor, unused, m_style, m_codeBlocks);
    loadFonts(writer, m_style.font);
}

namespace {

// One change for the document's layout, however many inserts make it.
struct EditBlock {
    QTextCursor cursor;
    explicit EditBlock(QTextDocument &document) : cursor(&document) { cursor.beginEditBlock(); }
    ~EditBlock() { cursor.endEditBlock(); }
};

} // namespace

void MarkdownBuilder::update(const QString &text)
{
    const EditBlock edit(m_document);
    m_chunker.scan(text);
    takeClosed(text);
    const qsizetype open = m_chunker.openStart();
    if (m_chunker.openKind() == Kind::Fence && m_chunker.scanned() > open) {
        const qsizetype codeEnd = text.size() > m_chunker.fenceCodeStart() && text.endsWith(u'\n') ? text.size() - 1
                                                                                                    : text.size();
        showFence(text, open, std::max(codeEnd, m_chunker.fenceCodeStart()));
        return;
    }
    if (m_chunker.openKind() == Kind::Table && growTable(text, open, text.size(), false))
        return;
    clearTail();
    if (open < text.size())
        writeBlocks(QStringView(text).mid(open));
}

void MarkdownBuilder::finish(const QString &text)
{
    const EditBlock edit(m_document);
    m_chunker.finish(text);
    takeClosed(text);
    clearTail();
}

void MarkdownBuilder::takeClosed(const QString &text)
{
    for (const MarkdownChunker::Chunk &chunk : m_chunker.takeClosed()) {
        if (chunk.kind == Kind::Fence)
            showFence(text, chunk.start, codeEndOf(text, chunk.start, chunk.end));
        else if (chunk.kind != Kind::Table || !growTable(text, chunk.start, chunk.end, true)) {
            clearTail();
            writeBlocks(QStringView(text).mid(chunk.start, chunk.end - chunk.start));
        }
        m_fenceStart = -1;
        m_tableStart = -1;
        m_table = nullptr;
        markTail();
    }
}

// The open piece's rendering goes; the cursor stands where it started.
void MarkdownBuilder::clearTail()
{
    m_fenceStart = -1;
    m_tableStart = -1;
    m_table = nullptr;
    m_codeBlocks.resize(m_closedCodeBlocks);
    m_cursor.setPosition(m_tailStart);
    m_cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    if (m_cursor.hasSelection())
        m_cursor.removeSelectedText();
    if (m_tailFresh) {
        m_cursor.setBlockFormat(QTextBlockFormat());
        m_cursor.setBlockCharFormat(QTextCharFormat());
    }
    m_fresh = m_tailFresh;
}

void MarkdownBuilder::markTail()
{
    m_cursor.movePosition(QTextCursor::End);
    m_tailStart = m_cursor.position();
    m_tailFresh = m_fresh;
    m_closedCodeBlocks = m_codeBlocks.size();
}

QTextTable *MarkdownBuilder::writeBlocks(QStringView source)
{
    const int from = m_cursor.position();
    MarkdownWriter writer(m_cursor, m_fresh, m_style, m_codeBlocks);
    writer.write(source);
    applyDirections(from);
    return writer.lastTable();
}

// Shows a fence's code up to `codeEnd`: already shown code is kept, only what differs at the end changes.
void MarkdownBuilder::showFence(const QString &text, qsizetype start, qsizetype codeEnd)
{
    const qsizetype codeStart = codeStartOf(text, start, text.size());
    codeEnd = std::max(codeEnd, codeStart);
    MarkdownWriter writer(m_cursor, m_fresh, m_style, m_codeBlocks);
    if (m_fenceStart != start) {
        clearTail();
        writer.beginCode(languageOf(text, start, codeStart));
        m_fenceStart = start;
        m_fenceShown = 0;
    }
    const qsizetype target = codeEnd - codeStart;
    m_cursor.movePosition(QTextCursor::End);
    if (m_fenceShown > target) {
        m_cursor.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor, int(m_fenceShown - target));
        m_cursor.removeSelectedText();
        m_codeBlocks.last().code.truncate(target);
    } else if (m_fenceShown < target) {
        writer.appendCode(text.mid(codeStart + m_fenceShown, target - m_fenceShown));
    }
    m_fenceShown = target;
}

// Shows a table's rows up to `rowsEnd`: shown rows from whole lines are kept, new lines become new rows
// and a line still arriving is shown as a last row that the next piece redoes. False when the table
// cannot grow in place (it is not shown yet as one, or its header is not a table), so it is written whole.
bool MarkdownBuilder::growTable(const QString &text, qsizetype start, qsizetype rowsEnd, bool closed)
{
    if (m_tableStart != start) {
        const qsizetype bodyStart = m_chunker.tableBodyStart();
        if (closed || m_chunker.scanned() < bodyStart)
            return false;
        clearTail();
        m_table = writeBlocks(QStringView(text).mid(start, bodyStart - start));
        m_tableStart = start;
        m_tableBodyStart = bodyStart;
        m_tableShown = bodyStart;
        m_tableBodyRows = 0;
        m_partialRow = false;
        m_tableEnded = false;
    }
    if (!m_table)
        return false;
    const qsizetype wholeLines = closed ? rowsEnd : std::min(rowsEnd, m_chunker.scanned());
    // A blank line ends the table; what follows it is the next piece.
    m_tableEnded = m_tableEnded || hasBlankLine(QStringView(text).mid(m_tableShown, wholeLines - m_tableShown));
    const bool partialRow = !closed && !m_tableEnded && rowsEnd > wholeLines && text[wholeLines] == u'|';
    const qsizetype shownEnd = partialRow ? rowsEnd : wholeLines;
    if (shownEnd > m_tableShown || m_partialRow)
        appendRows(text, shownEnd, m_partialRow);
    m_tableShown = wholeLines;
    m_partialRow = partialRow;
    return true;
}

void MarkdownBuilder::appendRows(const QString &text, qsizetype end, bool redoLast)
{
    // New rows start in the redone row, or where the last run ends.
    const int firstNew = redoLast ? m_table->cellAt(m_table->rows() - 1, 0).firstPosition() : m_table->lastPosition();
    MarkdownWriter writer(m_cursor, m_fresh, m_style, m_codeBlocks);
    writer.appendTableRows(m_table, m_tableBodyRows, QStringView(text).mid(m_tableStart, m_tableBodyStart - m_tableStart),
                           QStringView(text).mid(m_tableShown, end - m_tableShown), redoLast);
    m_table = writer.lastTable();
    m_tableBodyRows = writer.lastTableBodyRows();
    applyDirections(firstNew);
}

void MarkdownBuilder::applyDirections(int fromPosition)
{
    for (QTextBlock block = m_document.findBlock(fromPosition); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        if (format.intProperty(MarkdownBlock::kind) != MarkdownBlock::prose)
            continue;
        const std::optional<Qt::LayoutDirection> own = m_forced ? m_forced : strongDirection(block.text());
        const Qt::LayoutDirection direction = own.value_or(Qt::LayoutDirectionAuto);
        if (format.layoutDirection() == direction)
            continue;
        format.setLayoutDirection(direction);
        QTextCursor(block).setBlockFormat(format);
    }
}

void MarkdownBuilder::setForcedDirection(std::optional<Qt::LayoutDirection> direction)
{
    if (direction == m_forced)
        return;
    m_forced = direction;
    const EditBlock edit(m_document);
    applyDirections(0);
}
