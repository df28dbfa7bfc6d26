/*
 * Walks a growing text once, line by line, and keeps its position and the open piece as offsets
 * into it. scan() gives a line that starts with a letter outside a fence to beginProseLine() and
 * splitLongLine() while it is still arriving; other lines wait for their newline and go to line().
 * Both paths end in cut(), the one place that closes a piece and moves the start of the next.
 * Callers must pass the same text with more appended, call finish() once it is complete, and
 * collect the pieces with takeClosed().
 */
#include "markdown_chunker.h"

namespace {

qsizetype indentOf(QStringView line)
{
    qsizetype i = 0;
    while (i < line.size() && line[i] == u' ')
        ++i;
    return i;
}

bool isBlank(QStringView line)
{
    for (const QChar c : line)
        if (c != u' ' && c != u'\t' && c != u'\r')
            return false;
    return true;
}

// A line that may start a list item: such a line after a blank can still belong to the list above.
bool startsListItem(QStringView line)
{
    if (line.isEmpty())
        return false;
    const QChar c = line[0];
    auto spaceOrEnd = [&](qsizetype i) { return i >= line.size() || line[i] == u' ' || line[i] == u'\t' || line[i] == u'\r'; };
    if (c == u'-' || c == u'+' || c == u'*')
        return spaceOrEnd(1);
    // Only ASCII digits count, as isDigit() also accepts those of other scripts. "12. x" stops at
    // i = 2 and passes; "3.14" fails because a digit follows the dot.
    qsizetype i = 0;
    while (i < line.size() && i < 10 && line[i].isDigit() && line[i].unicode() < 128)
        ++i;
    return i > 0 && i < line.size() && (line[i] == u'.' || line[i] == u')') && spaceOrEnd(i + 1);
}

// Both a dash and a bar are required: "|---|:--|" passes, while a plain "---" is a rule or heading
// underline and does not.
bool isDelimiterRow(QStringView line)
{
    bool dash = false;
    for (const QChar c : line) {
        if (c == u'-')
            dash = true;
        else if (c != u'|' && c != u':' && c != u' ' && c != u'\t' && c != u'\r')
            return false;
    }
    return dash && line.contains(u'|');
}

} // namespace

FenceOpening fenceOpening(QStringView line)
{
    const qsizetype indent = indentOf(line);
    if (indent > 3 || indent >= line.size())
        return {};
    const QChar mark = line[indent];
    if (mark != u'`' && mark != u'~')
        return {};
    qsizetype n = indent;
    while (n < line.size() && line[n] == mark)
        ++n;
    if (n - indent < 3)
        return {};
    // Backticks later on the line make it inline code, such as a word between triple backticks, so
    // it opens nothing.
    if (mark == u'`' && line.mid(n).contains(u'`'))
        return {};
    return {mark, n - indent, indent};
}

// The closing run may be longer than the opening one, but only blanks may follow it: a fence of
// three marks is closed by four, not by three and a word.
bool closesFence(QStringView line, QChar mark, qsizetype length)
{
    const qsizetype indent = indentOf(line);
    if (indent > 3)
        return false;
    qsizetype n = indent;
    while (n < line.size() && line[n] == mark)
        ++n;
    return n - indent >= length && isBlank(line.mid(n));
}

void MarkdownChunker::scan(const QString &text)
{
    for (;;) {
        const qsizetype eol = text.indexOf(u'\n', m_lineStart);
        const qsizetype lineEnd = eol < 0 ? text.size() : eol;
        // A line of prose decides at its first letter what it starts, so it can be cut while it grows.
        if (!m_lineBegun && m_fenceLength == 0 && lineEnd > m_lineStart && text[m_lineStart].isLetter()) {
            beginProseLine(m_lineStart);
            m_lineBegun = true;
            m_splitFrom = m_lineStart;
        }
        if (m_lineBegun)
            splitLongLine(text, lineEnd);
        if (eol < 0)
            return;
        if (!m_lineBegun)
            line(text, m_lineStart, eol);
        m_lineBegun = false;
        m_lineStart = eol + 1;
    }
}

// The counterpart of line() for prose. It needs only the line's start, because a first letter
// already rules out a fence, a table row and a list marker.
void MarkdownChunker::beginProseLine(qsizetype start)
{
    const bool afterBlank = m_afterBlank;
    m_afterBlank = false;
    if (m_kind == Kind::Table || afterBlank || start - m_chunkStart > longPiece)
        cut(start, Kind::Blocks);
    ++m_chunkLines;
}

// Within a long line of prose: a cut after a blank that a letter follows, once the piece is long.
void MarkdownChunker::splitLongLine(const QString &text, qsizetype lineEnd)
{
    // With a piece starting at 0, a blank at 2003 and a letter at 2004, the cut falls at 2004 and
    // the search resumes at 4004.
    for (qsizetype i = std::max(m_splitFrom, m_chunkStart + longPiece); i + 1 < lineEnd; ++i) {
        if (text[i] == u' ' && text[i + 1].isLetter()) {
            cut(i + 1, Kind::Blocks);
            i = std::max(i, m_chunkStart + longPiece - 1);
        }
    }
    // The last character is looked at again next time, since what follows it has not arrived yet.
    m_splitFrom = std::max(m_splitFrom, lineEnd - 1);
}

void MarkdownChunker::finish(const QString &text)
{
    scan(text);
    if (m_lineStart < text.size()) {
        if (!m_lineBegun)
            line(text, m_lineStart, text.size());
        m_lineBegun = false;
        m_lineStart = text.size();
    }
    // Whatever is still open closes here under its own kind, including a fence that never got its
    // closing line.
    if (m_chunkStart < text.size())
        cut(text.size(), Kind::Blocks);
}

QList<MarkdownChunker::Chunk> MarkdownChunker::takeClosed()
{
    QList<Chunk> closed;
    closed.swap(m_closed);
    return closed;
}

void MarkdownChunker::cut(qsizetype at, Kind next)
{
    // A cut where the piece already starts adds no empty piece; it only resets the state for the
    // next kind.
    if (at > m_chunkStart)
        m_closed.append({m_chunkStart, at, m_kind});
    m_chunkStart = at;
    m_kind = next;
    m_chunkLines = 0;
    m_firstLineIsRow = false;
}

void MarkdownChunker::line(const QString &text, qsizetype start, qsizetype end)
{
    const QStringView l = QStringView(text).mid(start, end - start);
    // Inside a fence nothing but the closing line matters, so blank lines and bars in code leave
    // the other state alone.
    if (m_fenceLength > 0) {
        if (!closesFence(l, m_fenceChar, m_fenceLength))
            return;
        m_fenceLength = 0;
        if (m_kind == Kind::Fence) {
            // Nothing continues fenced code: the next line starts afresh.
            cut(end + 1 > text.size() ? end : end + 1, Kind::Blocks);
            m_afterBlank = true;
        }
        return;
    }
    if (isBlank(l)) {
        m_afterBlank = true;
        return;
    }
    const bool atMargin = l[0] != u' ' && l[0] != u'\t';
    const bool afterBlank = m_afterBlank;
    m_afterBlank = false;
    if (m_kind == Kind::Table) {
        // A table goes on only with lines that start with a bar and directly follow it; any other
        // line closes it and is then examined as the start of a new piece.
        if (!afterBlank && l[0] == u'|')
            return;
        cut(start, Kind::Blocks);
    }
    const FenceOpening fence = fenceOpening(l);
    if (fence.length > 0) {
        m_fenceChar = fence.mark;
        m_fenceLength = fence.length;
        // An indented fence may belong to a list item, so it stays inside the open piece, yet its
        // lines are still skipped until it closes.
        if (fence.indent == 0) {
            cut(start, Kind::Fence);
            m_fenceCodeStart = end + 1 > text.size() ? end : end + 1;
            return;
        }
    } else if ((afterBlank && atMargin && !startsListItem(l)) || (m_kind == Kind::Blocks && start - m_chunkStart > longPiece)) {
        cut(start, Kind::Blocks);
    }
    ++m_chunkLines;
    // A table is recognised only when its header is the first line of the piece and the delimiter
    // row the second; the piece then changes kind without a cut, so the header stays in it.
    if (m_chunkLines == 1) {
        m_firstLineIsRow = l[0] == u'|';
    } else if (m_chunkLines == 2 && m_firstLineIsRow && m_kind == Kind::Blocks && isDelimiterRow(l)) {
        m_kind = Kind::Table;
        m_tableBodyStart = end + 1 > text.size() ? end : end + 1;
    }
}
