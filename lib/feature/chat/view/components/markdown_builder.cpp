#include "markdown_builder.h"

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

} // namespace

MarkdownBuilder::MarkdownBuilder(QTextDocument &document, MarkdownStyle style)
    : m_document(document), m_style(std::move(style)), m_cursor(&document)
{
    m_document.setIndentWidth(20);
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
        else {
            clearTail();
            writeBlocks(QStringView(text).mid(chunk.start, chunk.end - chunk.start));
        }
        m_fenceStart = -1;
        markTail();
    }
}

// The open piece's rendering goes; the cursor stands where it started.
void MarkdownBuilder::clearTail()
{
    m_fenceStart = -1;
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

void MarkdownBuilder::writeBlocks(QStringView source)
{
    const int from = m_cursor.position();
    MarkdownWriter writer(m_cursor, m_fresh, m_style, m_codeBlocks);
    writer.write(source);
    applyDirections(from);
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
