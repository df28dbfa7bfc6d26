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
    qsizetype i = 0;
    while (i < line.size() && i < 10 && line[i].isDigit() && line[i].unicode() < 128)
        ++i;
    return i > 0 && i < line.size() && (line[i] == u'.' || line[i] == u')') && spaceOrEnd(i + 1);
}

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
    if (mark == u'`' && line.mid(n).contains(u'`'))
        return {};
    return {mark, n - indent, indent};
}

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
        const qsizetype end = text.indexOf(u'\n', m_lineStart);
        if (end < 0)
            return;
        line(text, m_lineStart, end);
        m_lineStart = end + 1;
    }
}

void MarkdownChunker::finish(const QString &text)
{
    scan(text);
    if (m_lineStart < text.size()) {
        line(text, m_lineStart, text.size());
        m_lineStart = text.size();
    }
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
        if (!afterBlank && l[0] == u'|')
            return;
        cut(start, Kind::Blocks);
    }
    const FenceOpening fence = fenceOpening(l);
    if (fence.length > 0) {
        m_fenceChar = fence.mark;
        m_fenceLength = fence.length;
        if (fence.indent == 0) {
            cut(start, Kind::Fence);
            m_fenceCodeStart = end + 1 > text.size() ? end : end + 1;
            return;
        }
    } else if (afterBlank && atMargin && !startsListItem(l)) {
        cut(start, Kind::Blocks);
    }
    ++m_chunkLines;
    if (m_chunkLines == 1) {
        m_firstLineIsRow = l[0] == u'|';
    } else if (m_chunkLines == 2 && m_firstLineIsRow && m_kind == Kind::Blocks && isDelimiterRow(l)) {
        m_kind = Kind::Table;
        m_tableBodyStart = end + 1 > text.size() ? end : end + 1;
    }
}
