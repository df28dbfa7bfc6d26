#pragma once
#include "core/markdown/markdown_chunker.h"
#include "markdown_writer.h"

#include <QPointer>
#include <QTextDocument>
#include <optional>

// Keeps a document showing a growing Markdown text. Closed top-level pieces are written once; only
// the open piece at the end is written again on a new piece of text, and an open code fence or table
// grows in place. Once finished, the document is the same as one built from the whole text at once.
class MarkdownBuilder {
public:
    MarkdownBuilder(QTextDocument &document, MarkdownStyle style);

    // The text grew (it only ever grows).
    void update(const QString &text);
    // The text is complete.
    void finish(const QString &text);

    // Each block takes its own direction from its text, or all take this one; code stays left to right.
    void setForcedDirection(std::optional<Qt::LayoutDirection> direction);
    const QList<CodeBlockSpan> &codeBlocks() const { return m_codeBlocks; }

private:
    void takeClosed(const QString &text);
    void clearTail();
    void markTail();
    // Returns the last table written, if any.
    QTextTable *writeBlocks(QStringView source);
    void showFence(const QString &text, qsizetype start, qsizetype codeEnd);
    bool growTable(const QString &text, qsizetype start, qsizetype rowsEnd, bool closed);
    void appendRows(const QString &text, qsizetype end, bool redoLast);
    void applyDirections(int fromPosition);

    QTextDocument &m_document;
    MarkdownStyle m_style;
    MarkdownChunker m_chunker;
    QTextCursor m_cursor;
    QList<CodeBlockSpan> m_codeBlocks;
    qsizetype m_closedCodeBlocks = 0;
    // Where the open piece's rendering starts, and whether its first block is an unused one.
    int m_tailStart = 0;
    bool m_tailFresh = true;
    bool m_fresh = true;
    // The open fence shown so far: where it starts in the text and how much of its code is shown.
    qsizetype m_fenceStart = -1;
    qsizetype m_fenceShown = 0;
    // The open table shown so far: its last run, where it starts in the text, up to where its rows are
    // shown, how many body rows it has, and whether its last row is a line still arriving.
    QPointer<QTextTable> m_table;
    qsizetype m_tableStart = -1;
    qsizetype m_tableBodyStart = 0;
    qsizetype m_tableShown = 0;
    int m_tableBodyRows = 0;
    bool m_partialRow = false;
    bool m_tableEnded = false;
    std::optional<Qt::LayoutDirection> m_forced;
};
