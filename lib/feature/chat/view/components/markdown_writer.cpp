/*
 * Turns Markdown source into formatted blocks, lists, tables and code blocks in a QTextDocument.
 * write() hands the source to md4c, which calls the MarkdownCallbacks functions in document order;
 * these keep the nesting state in the writer (open lists, quote depth, a stack of character
 * formats) and write through a cursor shared with the caller. Text passes through insert(), which
 * gathers it as code, drops it, or puts it in the document with the top format of the stack. Long
 * tables are split into runs, and appendTableRows() parses a header again so that new rows join a
 * table already shown.
 */
#include "markdown_writer.h"

#include "core/markdown/markdown_text.h"

#include <QRegularExpression>
#include <QTextList>
#include <QTextTable>
#include <md4c.h>

namespace {

constexpr QChar leftToRightIsolate{0x2066};
constexpr QChar popIsolate{0x2069};

// Joins the typed pieces md4c splits an attribute into. The offsets end with one equal to the
// size, which stops the loop: "a&amp;b" has offsets 0, 1, 6, 7, and its middle piece goes through
// decodeEntity.
QString attribute(const MD_ATTRIBUTE &a)
{
    QString out;
    for (int i = 0; a.substr_offsets[i] < a.size; ++i) {
        const MD_OFFSET from = a.substr_offsets[i];
        const MD_OFFSET to = a.substr_offsets[i + 1];
        const QString part = QString::fromUtf8(a.text + from, qsizetype(to - from));
        if (a.substr_types[i] == MD_TEXT_ENTITY)
            out += decodeEntity(part);
        else if (a.substr_types[i] == MD_TEXT_NULLCHAR)
            out += QChar(0xFFFD);
        else
            out += part;
    }
    return out;
}

Qt::Alignment alignmentOf(MD_ALIGN align)
{
    switch (align) {
    case MD_ALIGN_CENTER: return Qt::AlignHCenter;
    case MD_ALIGN_RIGHT: return Qt::AlignRight;
    case MD_ALIGN_LEFT: return Qt::AlignLeft;
    default: return Qt::AlignLeading;
    }
}

} // namespace

// Static functions, so that md4c can take them as plain C callbacks; the writer comes back as
// userdata. They return 0 because any other value makes md4c stop parsing.
struct MarkdownCallbacks {
    static int enterBlock(MD_BLOCKTYPE type, void *detail, void *userdata);
    static int leaveBlock(MD_BLOCKTYPE type, void *detail, void *userdata);
    static int enterSpan(MD_SPANTYPE type, void *detail, void *userdata);
    static int leaveSpan(MD_SPANTYPE type, void *detail, void *userdata);
    static int text(MD_TEXTTYPE type, const MD_CHAR *chars, MD_SIZE size, void *userdata);
};

// The cursor, the fresh flag, the style and the code block list are held by reference: they must
// outlive the writer, and the caller sees them change.
MarkdownWriter::MarkdownWriter(QTextCursor &cursor, bool &fresh, const MarkdownStyle &style,
                               QList<CodeBlockSpan> &codeBlocks)
    : m_cursor(cursor), m_fresh(fresh), m_style(style), m_codeBlocks(codeBlocks)
{
}

// Level 0 sets the colour and no font, so body text keeps the document's default font. A heading
// scales the style's pixel size, which must therefore be set in pixels: 20 px at level 2 gives 20
// * 1.3 = 26.
QTextCharFormat MarkdownWriter::blockCharFormat(int headingLevel) const
{
    QTextCharFormat f;
    f.setForeground(m_style.text);
    if (headingLevel > 0) {
        static constexpr double scale[] = {1.0, 1.45, 1.3, 1.15, 1.05, 1.0, 1.0};
        QFont font = m_style.font;
        font.setPixelSize(qRound(m_style.font.pixelSize() * scale[std::min(headingLevel, 6)]));
        font.setBold(true);
        f.setFont(font, QTextCharFormat::FontPropertiesSpecifiedOnly);
    }
    return f;
}

QTextCharFormat MarkdownWriter::codeFormat() const
{
    QTextCharFormat f;
    f.setForeground(m_style.text);
    f.setFont(m_style.mono, QTextCharFormat::FontPropertiesSpecifiedOnly);
    return f;
}

// Quotes and lists both push a block to the right: a paragraph in a second-level list inside one
// quote gets indent 1 + 2 = 3.
QTextBlockFormat MarkdownWriter::proseBlock() const
{
    QTextBlockFormat b;
    b.setBottomMargin(6);
    b.setIndent(m_quoteDepth + int(m_lists.size()));
    if (m_quoteDepth > 0)
        b.setBackground(m_style.quoteBackground);
    return b;
}

void MarkdownWriter::newBlock(const QTextBlockFormat &block, const QTextCharFormat &chars)
{
    if (m_fresh) {
        m_cursor.setBlockFormat(block);
        m_cursor.setBlockCharFormat(chars);
        m_fresh = false;
    } else {
        m_cursor.insertBlock(block, chars);
    }
}

void MarkdownWriter::insert(const QString &text)
{
    // Code is held back until its block closes, because leaveBlock writes label and code together.
    if (m_inCode) {
        m_codeText += text;
        return;
    }
    // The header parsed again for rows added to a shown table is shown already.
    if (m_appendTo && !inWrittenCell())
        return;
    // Block types that enterBlock does not handle open no block, so their text may be the first to
    // reach a fresh one.
    if (m_fresh)
        newBlock(proseBlock(), blockCharFormat());
    m_cursor.insertText(text, m_formats.isEmpty() ? blockCharFormat() : m_formats.last());
}

void MarkdownWriter::beginCode(const QString &language)
{
    QTextBlockFormat header;
    header.setProperty(MarkdownBlock::kind, int(MarkdownBlock::codeHeader));
    header.setLayoutDirection(Qt::LeftToRight);
    header.setBackground(m_style.codeHeader);
    header.setIndent(m_quoteDepth + int(m_lists.size()));
    header.setTopMargin(4);
    header.setLeftMargin(0);
    QTextCharFormat label;
    label.setForeground(m_style.muted);
    QFont small = m_style.font;
    small.setPixelSize(std::max(10, m_style.font.pixelSize() - 2));
    label.setFont(small, QTextCharFormat::FontPropertiesSpecifiedOnly);
    newBlock(header, label);
    // Taken after newBlock, so the position is the label's own block. The code starts empty here
    // and is filled by appendCode.
    m_codeBlocks.append({language, QString(), m_cursor.block().position()});
    m_cursor.insertText(QStringLiteral(" ") + language, label);

    QTextBlockFormat body;
    body.setProperty(MarkdownBlock::kind, int(MarkdownBlock::code));
    body.setLayoutDirection(Qt::LeftToRight);
    body.setBackground(m_style.codeBackground);
    body.setIndent(header.indent());
    body.setNonBreakableLines(false);
    m_cursor.insertBlock(body, codeFormat());
}

// Grows the last code block in the list and in the document together, so beginCode must have run
// and the cursor must stand at the end of that code. Qt turns each newline into a new block with
// the same block format, so every line of code keeps the code mark.
void MarkdownWriter::appendCode(const QString &code)
{
    m_codeBlocks.last().code += code;
    m_cursor.insertText(code, codeFormat());
}

int MarkdownCallbacks::enterBlock(MD_BLOCKTYPE type, void *detail, void *userdata)
{
    auto *w = static_cast<MarkdownWriter *>(userdata);
    switch (type) {
    case MD_BLOCK_P:
        // The first paragraph of a list item goes into the block the item already opened; later
        // paragraphs of the item get blocks of their own.
        if (w->m_itemOpen)
            w->m_itemOpen = false;
        else if (!w->m_table)
            w->newBlock(w->proseBlock(), w->blockCharFormat());
        break;
    case MD_BLOCK_H: {
        const int level = int(static_cast<MD_BLOCK_H_DETAIL *>(detail)->level);
        QTextBlockFormat b = w->proseBlock();
        b.setHeadingLevel(level);
        b.setTopMargin(level <= 2 ? 8 : 4);
        w->newBlock(b, w->blockCharFormat(level));
        // Pushed so that text and spans in the heading build on its font; leaveBlock takes it off
        // again.
        w->m_formats.append(w->blockCharFormat(level));
        break;
    }
    case MD_BLOCK_QUOTE:
        ++w->m_quoteDepth;
        break;
    case MD_BLOCK_UL:
    case MD_BLOCK_OL: {
        QTextListFormat f;
        const int depth = int(w->m_lists.size());
        if (type == MD_BLOCK_OL) {
            f.setStyle(QTextListFormat::ListDecimal);
        } else {
            static constexpr QTextListFormat::Style bullets[] = {QTextListFormat::ListDisc, QTextListFormat::ListCircle,
                                                                 QTextListFormat::ListSquare};
            // Bullets repeat every three levels: depths 0, 1 and 2 give disc, circle and square,
            // and depth 3 is a disc again.
            f.setStyle(bullets[depth % 3]);
        }
        f.setIndent(depth + 1 + w->m_quoteDepth);
        // The list itself is made by its first item, since createList needs a block to turn into
        // that item.
        w->m_lists.append({f, nullptr});
        break;
    }
    case MD_BLOCK_LI: {
        const auto *li = static_cast<MD_BLOCK_LI_DETAIL *>(detail);
        QTextBlockFormat b = w->proseBlock();
        // Qt adds a block's indent to its list's, and the list format already counts lists and
        // quotes; keeping proseBlock's indent would count them twice.
        b.setIndent(0);
        b.setBottomMargin(2);
        if (li->is_task)
            b.setMarker(li->task_mark == ' ' ? QTextBlockFormat::MarkerType::Unchecked
                                             : QTextBlockFormat::MarkerType::Checked);
        w->newBlock(b, w->blockCharFormat());
        MarkdownWriter::ListLevel &level = w->m_lists.last();
        // Later items join the same QTextList, which is what keeps the numbers of an ordered list
        // running on.
        if (!level.list)
            level.list = w->m_cursor.createList(level.format);
        else
            level.list->add(w->m_cursor.block());
        w->m_itemOpen = true;
        break;
    }
    case MD_BLOCK_HR: {
        QTextBlockFormat b = w->proseBlock();
        b.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth, QTextLength(QTextLength::PercentageLength, 100));
        w->newBlock(b, w->blockCharFormat());
        break;
    }
    case MD_BLOCK_CODE: {
        const auto *code = static_cast<MD_BLOCK_CODE_DETAIL *>(detail);
        w->m_inCode = true;
        w->m_codeText.clear();
        // Indented code has no info string, so its language comes without text and without offsets
        // for attribute() to walk.
        w->m_codeLanguage = code->lang.text ? attribute(code->lang) : QString();
        break;
    }
    // Either prepares a shown table for more rows or inserts a new one. The row counters start at
    // -1 because the row and cell cases count up before they use them.
    case MD_BLOCK_TABLE: {
        const auto *t = static_cast<MD_BLOCK_TABLE_DETAIL *>(detail);
        const int bodyRows = int(t->body_row_count);
        w->m_headRows = int(t->head_row_count);
        w->m_tableRow = -1;
        w->m_bodyRow = -1;
        w->m_row = -1;
        if (QTextTable *shown = w->m_appendTo) {
            // The header is parsed again only for the shape of the rows; the new rows go below the shown ones.
            w->m_table = shown;
            // With the flag still set, insert() would call newBlock inside the first cell and
            // replace the cell's alignment with the prose format.
            w->m_fresh = false;
            // Example: 20 rows shown, the last one redone, 3 rows parsed. The first row to write
            // is 19, the table will have 19 + 3 = 22 rows, and the last run is (20 - 1) / 16 = 1.
            w->m_firstBodyRow = w->m_appendBodyRows - (w->m_redoLast ? 1 : 0);
            w->m_bodyRows = w->m_firstBodyRow + bodyRows;
            // Less one, because a run that is exactly full is still the last: 16 shown rows belong
            // to run 0, and the 17th opens run 1 through startRun.
            w->m_run = w->m_appendBodyRows > 0 ? (w->m_appendBodyRows - 1) / MarkdownWriter::tableRunRows : 0;
            const int runStart = w->m_run * MarkdownWriter::tableRunRows;
            // Rows this run must hold, at least one. In the example run 1 starts at row 16 and
            // needs 22 - 16 = 6 rows; it has 4, so 2 are appended. Rows beyond 16 are left to
            // startRun. If the redone row turns out to be no row, the count falls and the spare
            // row is removed.
            const int wanted = std::max(1, (w->m_run == 0 ? w->m_headRows : 0)
                                               + std::clamp(w->m_bodyRows - runStart, 0, MarkdownWriter::tableRunRows));
            // A redone row is emptied in place: removing a row would merge its formats into the row above.
            const int redone = w->rowInRun(w->m_firstBodyRow);
            if (wanted > shown->rows())
                shown->appendRows(wanted - shown->rows());
            else if (wanted < shown->rows())
                shown->removeRows(wanted, shown->rows() - wanted);
            // Clears the text of the redone row, but not if the new source has no row to put
            // there.
            for (int column = 0; w->m_redoLast && bodyRows > 0 && column < shown->columns(); ++column) {
                const QTextTableCell cell = shown->cellAt(redone, column);
                QTextCursor content = cell.firstCursorPosition();
                content.setPosition(cell.lastPosition(), QTextCursor::KeepAnchor);
                content.removeSelectedText();
            }
            break;
        }
        QTextTableFormat f;
        f.setBorder(1);
        f.setBorderBrush(w->m_style.tableBorder);
        f.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        // Each cell draws its own border: Qt works a collapsed border out from the neighbouring cells,
        // looked up anew for each edge, which made up most of a growing table's layout and drawing.
        f.setBorderCollapse(false);
        f.setCellPadding(4);
        f.setCellSpacing(0);
        f.setTopMargin(4);
        f.setBottomMargin(6);
        f.setHeaderRowCount(w->m_headRows);
        if (w->m_fresh) {
            // insertTable takes the place of newBlock here, so the fresh block has to be formatted
            // and marked as used by hand.
            w->m_cursor.setBlockFormat(w->proseBlock());
            w->m_fresh = false;
        }
        w->m_firstBodyRow = 0;
        w->m_bodyRows = bodyRows;
        w->m_run = 0;
        // Makes the first run alone: 40 body rows under one header row give 17 rows here, and
        // startRun adds the other 24 as they are reached.
        w->m_table = w->m_cursor.insertTable(
            std::max(1, w->m_headRows + std::min(bodyRows, MarkdownWriter::tableRunRows)),
            int(std::max(1u, t->col_count)), f);
        break;
    }
    case MD_BLOCK_TR: {
        ++w->m_tableRow;
        w->m_column = -1;
        if (w->m_tableRow < w->m_headRows) {
            w->m_bodyRow = -1;
            w->m_row = w->m_tableRow;
            break;
        }
        // Number of the row within the whole table. When appending with one header row and first
        // row 19, parsed row 1 becomes body row 19 and the next becomes 20.
        w->m_bodyRow = w->m_tableRow - w->m_headRows + (w->m_appendTo ? w->m_firstBodyRow : 0);
        const int run = w->m_bodyRow / MarkdownWriter::tableRunRows;
        // Must come before m_row is worked out and before the cells are looked up, since it
        // replaces m_table with the new run.
        if (run > w->m_run && w->m_table)
            w->startRun(run);
        w->m_row = w->rowInRun(w->m_bodyRow);
        break;
    }
    case MD_BLOCK_TH:
    case MD_BLOCK_TD: {
        // Counted for skipped cells too, so the column stays in step with the source.
        ++w->m_column;
        if (!w->inWrittenCell())
            break;
        // This moves the caller's cursor into the cell; it comes back out when the table is left.
        w->m_cursor = w->m_table->cellAt(w->m_row, w->m_column).firstCursorPosition();
        QTextBlockFormat b;
        b.setAlignment(alignmentOf(static_cast<MD_BLOCK_TD_DETAIL *>(detail)->align));
        w->m_cursor.setBlockFormat(b);
        QTextCharFormat c = w->blockCharFormat();
        if (type == MD_BLOCK_TH)
            c.setFontWeight(QFont::Bold);
        w->m_cursor.setBlockCharFormat(c);
        // Pushed for written cells only. leaveBlock pops under the same test, so row, column and
        // table must not change in between.
        w->m_formats.append(c);
        break;
    }
    default:
        break;
    }
    return 0;
}

int MarkdownCallbacks::leaveBlock(MD_BLOCKTYPE type, void *, void *userdata)
{
    auto *w = static_cast<MarkdownWriter *>(userdata);
    switch (type) {
    case MD_BLOCK_H:
        w->m_formats.removeLast();
        break;
    case MD_BLOCK_QUOTE:
        --w->m_quoteDepth;
        break;
    case MD_BLOCK_UL:
    case MD_BLOCK_OL:
        w->m_lists.removeLast();
        break;
    case MD_BLOCK_LI:
        w->m_itemOpen = false;
        break;
    case MD_BLOCK_CODE: {
        w->m_inCode = false;
        QString code = w->m_codeText;
        // md4c ends the last line of code with a newline as well; it would show as an empty line
        // and end up in the stored code.
        if (code.endsWith(u'\n'))
            code.chop(1);
        // The code has taken blocks of its own, so a paragraph after it in the same item must open
        // a new block and not run on in the code.
        w->m_itemOpen = false;
        w->beginCode(w->m_codeLanguage);
        w->appendCode(code);
        break;
    }
    case MD_BLOCK_TH:
    case MD_BLOCK_TD:
        if (w->inWrittenCell())
            w->m_formats.removeLast();
        break;
    case MD_BLOCK_THEAD:
        // The header cells are complete now, and their text decides the table's direction. A table
        // being appended to got its direction when it was first written.
        if (w->m_table && !w->m_appendTo)
            w->orientTable();
        break;
    case MD_BLOCK_TABLE:
        if (w->m_table) {
            // Kept after write() has cleared m_table, so that the caller can go on growing this
            // run.
            w->m_lastTable = w->m_table;
            w->m_lastTableBodyRows = w->m_bodyRows;
            // Qt keeps a block after each table. The cursor goes there, and as nothing has used
            // that block yet, the next one written takes it over.
            w->m_cursor.setPosition(w->m_table->lastPosition() + 1);
            w->m_fresh = true;
        }
        w->m_table = nullptr;
        break;
    default:
        break;
    }
    return 0;
}

int MarkdownCallbacks::enterSpan(MD_SPANTYPE type, void *detail, void *userdata)
{
    auto *w = static_cast<MarkdownWriter *>(userdata);
    // Starts from the enclosing format, so nested spans add up: emphasis inside strong text is
    // both bold and italic.
    QTextCharFormat f = w->m_formats.isEmpty() ? w->blockCharFormat() : w->m_formats.last();
    switch (type) {
    case MD_SPAN_EM: f.setFontItalic(true); break;
    case MD_SPAN_STRONG: f.setFontWeight(QFont::Bold); break;
    case MD_SPAN_DEL: f.setFontStrikeOut(true); break;
    case MD_SPAN_U: f.setFontUnderline(true); break;
    case MD_SPAN_CODE:
        f.setFont(w->m_style.mono, QTextCharFormat::FontPropertiesSpecifiedOnly);
        f.setBackground(w->m_style.inlineCodeBackground);
        // Inserted before the span's format is pushed, so the invisible mark stays out of the code
        // background; for links it stays out of the anchor in the same way.
        w->insert(QString(leftToRightIsolate));
        break;
    case MD_SPAN_A:
    case MD_SPAN_IMG: {
        const MD_ATTRIBUTE &href = type == MD_SPAN_A ? static_cast<MD_SPAN_A_DETAIL *>(detail)->href
                                                     : static_cast<MD_SPAN_IMG_DETAIL *>(detail)->src;
        const QString raw = attribute(href);
        const QString target = openableLinkTarget(raw);
        // A target that openableLinkTarget turns down leaves the text in its surrounding format,
        // without an anchor.
        if (!target.isEmpty()) {
            f.setAnchor(true);
            f.setAnchorHref(target);
            f.setForeground(w->m_style.link);
            f.setFontUnderline(true);
        }
        if (type == MD_SPAN_IMG)
            w->m_imageSource = raw;
        w->insert(QString(leftToRightIsolate));
        break;
    }
    default: break;
    }
    w->m_formats.append(f);
    return 0;
}

int MarkdownCallbacks::leaveSpan(MD_SPANTYPE type, void *, void *userdata)
{
    auto *w = static_cast<MarkdownWriter *>(userdata);
    // Runs before the format is popped, so the address looks like the rest of the span and stays
    // inside its isolate: ![cat](cat.png) shows as "cat (cat.png)".
    if (type == MD_SPAN_IMG && !w->m_imageSource.isEmpty()) {
        // Images are never fetched: the address is shown, to be opened on purpose.
        w->insert(QStringLiteral(" (") + w->m_imageSource + u')');
        w->m_imageSource.clear();
    }
    // Popped before the closing mark goes in, to match the opening mark, which has the outer
    // format too.
    w->m_formats.removeLast();
    if (type == MD_SPAN_CODE || type == MD_SPAN_A || type == MD_SPAN_IMG)
        w->insert(QString(popIsolate));
    return 0;
}

int MarkdownCallbacks::text(MD_TEXTTYPE type, const MD_CHAR *chars, MD_SIZE size, void *userdata)
{
    auto *w = static_cast<MarkdownWriter *>(userdata);
    const QString s = QString::fromUtf8(chars, qsizetype(size));
    switch (type) {
    case MD_TEXT_NULLCHAR: w->insert(QString(QChar(0xFFFD))); break;
    // A newline would start a new block; the line separator breaks the line and stays in the
    // paragraph. Code does want a block per line.
    case MD_TEXT_BR: w->insert(w->m_inCode ? QStringLiteral("\n") : QString(QChar::LineSeparator)); break;
    case MD_TEXT_SOFTBR: w->insert(w->m_inCode ? QStringLiteral("\n") : QStringLiteral(" ")); break;
    case MD_TEXT_ENTITY: w->insert(decodeEntity(s)); break;
    // Only normal text is searched for paths; code goes through insert() unchanged.
    case MD_TEXT_NORMAL: w->insertProse(s); break;
    default: w->insert(s);
    }
    return 0;
}

// File paths in prose read left to right whatever the paragraph's direction.
void MarkdownWriter::insertProse(const QString &text)
{
    // A slash after a word character or another slash starts no path, so "and/or" is left alone.
    // The second alternative takes a drive letter, colon and backslash.
    static const QRegularExpression path(QStringLiteral(R"((?<![\w/])(?:~|\.{1,2})?/[^\s/]+(?:/[^\s/]*)*|\b[A-Za-z]:\\\S+)"));
    qsizetype at = 0;
    for (QRegularExpressionMatchIterator it = path.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        qsizetype end = m.capturedEnd();
        // Punctuation that closes the sentence is not part of the path: "/etc/hosts)." is cut to
        // "/etc/hosts".
        while (end > m.capturedStart() + 1 && QStringView(u".,;:!?)»").contains(text[end - 1]))
            --end;
        if (m.capturedStart() < at)
            continue;
        insert(text.mid(at, m.capturedStart() - at));
        insert(leftToRightIsolate + text.mid(m.capturedStart(), end - m.capturedStart()) + popIsolate);
        // Goes on from the shortened end, so the punctuation cut off comes out with the next
        // stretch of text.
        at = end;
    }
    if (at < text.size())
        insert(text.mid(at));
}

// Tells whether the current cell is to be filled. When rows are appended, the header and the body
// rows before m_firstBodyRow are skipped; cells outside the run's shape are skipped as well.
bool MarkdownWriter::inWrittenCell() const
{
    const bool shownAlready = m_bodyRow < 0 ? m_appendTo != nullptr : m_bodyRow < m_firstBodyRow;
    return m_table && !shownAlready && m_row < m_table->rows() && m_column < m_table->columns();
}

// Only the first run has the header above its rows. With one header row, body row 5 is at row 6 of
// run 0, and body row 20 is at row 4 of run 1.
int MarkdownWriter::rowInRun(int bodyRow) const
{
    return bodyRow % tableRunRows + (bodyRow < tableRunRows ? m_headRows : 0);
}

// The next run of a long table goes right below the last, in its formats. A block always stands between
// two tables: it is made as flat as it can be, and the run moves up over what is left of the seam.
void MarkdownWriter::startRun(int run)
{
    // The first run is complete by now and still is m_table. Its widths must be fixed before its
    // format is copied, or the new run would not get them.
    if (run == 1)
        fixColumnWidths();
    QTextTable *previous = m_table;
    QTextTableFormat format = previous->format();
    QTextTableFormat above = format;
    // The run above loses its bottom margin, while the copy for the new run keeps it, so the space
    // below the table stays at its end.
    above.setBottomMargin(0);
    previous->setFormat(above);
    constexpr int seam = 4;
    format.setTopMargin(-seam);
    // The new run holds body rows alone, so none of them may count as a header.
    format.setHeaderRowCount(0);

    QTextCursor between(previous->document());
    between.setPosition(previous->lastPosition() + 1);
    QTextBlockFormat joint;
    joint.setLineHeight(1, QTextBlockFormat::FixedHeight);
    between.setBlockFormat(joint);
    QTextCharFormat tiny;
    tiny.setProperty(QTextFormat::FontPixelSize, 1);
    between.setBlockCharFormat(tiny);
    // Full, or as many rows as are left: with 40 body rows, run 2 gets min(16, 40 - 32) = 8.
    m_table = between.insertTable(std::min(tableRunRows, m_bodyRows - run * tableRunRows), previous->columns(), format);
    m_run = run;
    // Runs meet on one line, drawn by the run above.
    for (int column = 0; column < m_table->columns(); ++column) {
        // Cells draw their own borders, so two runs with all their borders would show a double
        // line.
        QTextTableCellFormat cell = m_table->cellAt(0, column).format().toTableCellFormat();
        cell.setTopBorder(0);
        m_table->cellAt(0, column).setFormat(cell);
    }
}

// Columns of a long table keep the widths that the header and the first run ask for, so every run lines
// up with the first whatever rows come later.
void MarkdownWriter::fixColumnWidths()
{
    QList<int> weights(m_table->columns(), 0);
    for (int row = 0; row < m_table->rows(); ++row)
        for (int column = 0; column < m_table->columns(); ++column) {
            const QTextTableCell cell = m_table->cellAt(row, column);
            // The weight of a column is the length in characters of its longest cell.
            weights[column] = std::max(weights[column], cell.lastPosition() - cell.firstPosition());
        }
    int total = 0;
    // Clamps the weight in place and adds it up, so neither a tiny nor a very long column takes
    // over. Longest cells of 1, 17 and 90 characters weigh 3, 17 and 40, which gives 5, about 28
    // and about 67 percent.
    for (int &weight : weights)
        total += weight = std::clamp(weight, 3, 40);
    QList<QTextLength> widths;
    for (const int weight : weights)
        widths.append(QTextLength(QTextLength::PercentageLength, 100.0 * weight / total));
    QTextTableFormat format = m_table->format();
    format.setColumnWidthConstraints(widths);
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    m_table->setFormat(format);
}

// Parses the header in front of the new rows, because md4c sees a table only with it. The two
// texts are joined as they are, so the header part must end its own line. With redoLast at least
// one body row must be shown already. Read lastTable() afterwards, since the rows may have started
// a new run.
void MarkdownWriter::appendTableRows(QTextTable *lastRun, int bodyRows, QStringView headerAndDelimiter,
                                     QStringView rows, bool redoLast)
{
    m_appendTo = lastRun;
    m_appendBodyRows = bodyRows;
    m_redoLast = redoLast;
    write(QString(headerAndDelimiter.toString()).append(rows));
    // Otherwise the next write() would put its tables into this one.
    m_appendTo = nullptr;
}

// A table reads in the direction of its header's first strong character; each cell follows its own text.
void MarkdownWriter::orientTable()
{
    for (int column = 0; column < m_table->columns(); ++column) {
        const QTextTableCell cell = m_table->cellAt(0, column);
        QTextCursor c = cell.firstCursorPosition();
        c.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
        for (const QChar ch : c.selectedText()) {
            const QChar::Direction d = ch.direction();
            // Digits, blanks and punctuation decide nothing: in "1. Name" it is the N. A header
            // without any strong character leaves the table's format as it is.
            if (d != QChar::DirL && d != QChar::DirR && d != QChar::DirAL)
                continue;
            QTextTableFormat f = m_table->format();
            f.setLayoutDirection(d == QChar::DirL ? Qt::LeftToRight : Qt::RightToLeft);
            f.setAlignment(d == QChar::DirL ? Qt::AlignLeft : Qt::AlignRight);
            m_table->setFormat(f);
            return;
        }
    }
}

void MarkdownWriter::write(QStringView source)
{
    const QByteArray utf8 = source.toUtf8();
    MD_PARSER parser{};
    parser.flags = markdownParserFlags();
    parser.enter_block = MarkdownCallbacks::enterBlock;
    parser.leave_block = MarkdownCallbacks::leaveBlock;
    parser.enter_span = MarkdownCallbacks::enterSpan;
    parser.leave_span = MarkdownCallbacks::leaveSpan;
    parser.text = MarkdownCallbacks::text;
    // Parses and calls back before it returns, so the UTF-8 buffer need not live longer than this.
    md_parse(utf8.constData(), MD_SIZE(utf8.size()), &parser, this);
    // Clears the nesting state so the next write() starts at top level. The fresh flag and the
    // last table are kept on purpose.
    m_formats.clear();
    m_lists.clear();
    m_table = nullptr;
    m_quoteDepth = 0;
}
