#pragma once
#include <QList>
#include <QString>

// Cuts a growing Markdown text into top-level pieces that are rendered on their own: once a piece is
// closed nothing after it can change it, so it is laid out once. A cut is only decided on whole lines
// (or at the end), which makes the cuts of a text the same however it arrived.
//
// Cuts fall before a line at the margin that follows a blank line (unless it starts a list item, which
// may continue a list above), around fenced code at the margin, and around tables. A piece that grows
// past `longPiece` goes on in a new one at its next line, or at a blank before a letter within a line
// of prose, so a growing piece never costs the whole of a very long block.
class MarkdownChunker {
public:
    static constexpr qsizetype longPiece = 2000;

    enum class Kind { Blocks, Fence, Table };
    struct Chunk {
        qsizetype start = 0;
        qsizetype end = 0;
        Kind kind = Kind::Blocks;
        bool operator==(const Chunk &) const = default;
    };

    // Looks at the whole lines of `text` not seen yet; `text` only ever grows.
    void scan(const QString &text);
    // The text is complete: its last line counts as whole and the open piece closes.
    void finish(const QString &text);

    // Pieces closed since the last call, in order.
    QList<Chunk> takeClosed();
    // The open piece runs from here to the end of the text.
    qsizetype openStart() const { return m_chunkStart; }
    Kind openKind() const { return m_kind; }
    // Within an open fence: where its code starts (after the opening line), its opening marks.
    qsizetype fenceCodeStart() const { return m_fenceCodeStart; }
    // Within an open table: where its rows after the header and delimiter start.
    qsizetype tableBodyStart() const { return m_tableBodyStart; }
    // Where the first line not yet looked at starts.
    qsizetype scanned() const { return m_lineStart; }

private:
    void line(const QString &text, qsizetype start, qsizetype end);
    void beginProseLine(qsizetype start);
    void splitLongLine(const QString &text, qsizetype lineEnd);
    void cut(qsizetype at, Kind next);

    QList<Chunk> m_closed;
    // The line being read starts with a letter and was looked at before it ended.
    bool m_lineBegun = false;
    qsizetype m_splitFrom = 0;
    qsizetype m_lineStart = 0;
    qsizetype m_chunkStart = 0;
    Kind m_kind = Kind::Blocks;
    bool m_afterBlank = true;
    int m_chunkLines = 0;
    bool m_firstLineIsRow = false;
    // Fence being read: its mark and length; at the margin it is a piece of its own.
    QChar m_fenceChar;
    qsizetype m_fenceLength = 0;
    qsizetype m_fenceCodeStart = 0;
    qsizetype m_tableBodyStart = 0;
};

// What a line opening a fence looks like: mark character and run length, or length 0 when none.
struct FenceOpening {
    QChar mark;
    qsizetype length = 0;
    qsizetype indent = 0;
};
FenceOpening fenceOpening(QStringView line);
bool closesFence(QStringView line, QChar mark, qsizetype length);
