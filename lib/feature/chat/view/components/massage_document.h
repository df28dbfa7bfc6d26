#pragma once
#include "feature/chat/model/right_to_left_estimate.h"

#include <QFont>
#include <QString>
#include <QTextCursor>
#include <QTextDocument>
#include <memory>

class MarkdownBuilder;
class QPainter;
struct CodeBlockSpan;

// The laid-out text of one message: trimmed, links marked, in its reading direction. It can grow
// piece by piece (the answer being written): each piece costs the piece and the paragraph it ends,
// never the whole text. An answer is shown as rendered Markdown, each block in its own direction;
// its text stays the source as received.
class MassageDocument {
public:
    static const QColor textColor;
    static const QColor linkColor;
    static const QColor linkBackground;
    static constexpr int fontPixelSize = 15;
    // A paragraph is laid out whole whenever it grows: past this length a growing paragraph goes on
    // in a new one at its next blank, so a piece never costs the whole of a very long line.
    static constexpr qsizetype maxParagraphLength = 2000;

    enum class Format { plain, markdown };

    explicit MassageDocument(const QFont &font, Format format = Format::plain);
    // A complete text.
    MassageDocument(const QFont &font, const QString &text, Format format = Format::plain);
    ~MassageDocument();

    // The text so far, leading and trailing white space left out.
    const QString &text() const { return m_text; }
    // Grows the text; white space at its end waits until more text follows.
    void append(QStringView piece);
    bool isEmpty() const { return m_text.isEmpty(); }
    // The text is complete: what was still open is laid out as final.
    void finish();
    bool isMarkdown() const { return bool(m_markdown); }
    // The words as shown, without marks.
    QString visibleText() const;
    // Positions in the laid-out text run from 0 to this.
    int visibleLength() const;
    // The word around a position, as [start, end).
    std::pair<int, int> wordAt(int position) const;
    // Code blocks shown, with their code exactly.
    QList<CodeBlockSpan> codeBlocks() const;

    // The right-to-left estimate of the whole text, kept up to date piece by piece.
    bool estimatesRightToLeft() const { return m_estimate.isRightToLeft(); }
    Qt::LayoutDirection direction() const { return m_direction; }
    void setDirection(Qt::LayoutDirection direction);

    // Lays the text out at this width; nothing happens when the width is the same.
    void setTextWidth(int width);
    int textWidth() const { return m_width; }
    int height() const;

    // Character position at a point (fuzzy), the link address under a point ("" when none).
    int hitTest(QPointF point) const;
    QString anchorAt(QPointF point) const;
    // Paints the text at the origin, with the characters [selectionStart, selectionEnd) highlighted.
    void draw(QPainter &painter, const QRectF &clip, int selectionStart, int selectionEnd,
              const QColor &highlight) const;
    QTextDocument &document() { return *m_document; }
    // The text between two positions, as the user sees it.
    QString textBetween(int start, int end) const;

private:
    void insert(const QString &text);
    void markLinks(qsizetype from);
    void keepShapesOfBlocksIn(const QRectF &clip) const;

    std::unique_ptr<QTextDocument> m_document;
    std::unique_ptr<MarkdownBuilder> m_markdown;
    QTextCursor m_end;
    qsizetype m_paragraphLength = 0;
    QTextCharFormat m_plain;
    QString m_text;
    QString m_heldSpace;
    // Where the last word starts: the only place an address may still grow.
    qsizetype m_lastWordStart = 0;
    bool m_lastWordHasLink = false;
    RightToLeftEstimate m_estimate;
    Qt::LayoutDirection m_direction = Qt::LeftToRight;
    int m_width = -1;
};
