#pragma once
#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextList>
#include <QTextTable>

// How rendered Markdown looks in a message.
struct MarkdownStyle {
    QFont font;
    QFont mono;
    QColor text;
    QColor link;
    QColor muted;
    QColor codeBackground;
    QColor codeHeader;
    QColor inlineCodeBackground;
    QColor tableBorder;
    QColor quoteBackground;
};

// A block of code as shown: its language label, exactly its code, where its label stands.
struct CodeBlockSpan {
    QString language;
    QString code;
    int headerPosition = 0;
};

// Block properties that mark what a block is, so direction and copy buttons can find them.
namespace MarkdownBlock {
constexpr int kind = QTextFormat::UserProperty + 1;
enum Kind { prose = 0, codeHeader = 1, code = 2 };
} // namespace MarkdownBlock

// Writes Markdown at the end of a document through a cursor. `fresh` says whether the cursor's block
// is empty and not yet used (it is then taken as the first block instead of adding one).
class MarkdownWriter {
public:
    MarkdownWriter(QTextCursor &cursor, bool &fresh, const MarkdownStyle &style, QList<CodeBlockSpan> &codeBlocks);

    // Renders a Markdown source (a run of whole top-level blocks) with md4c.
    void write(QStringView source);
    // Starts a code block (label and empty code); its code is then grown with appendCode.
    void beginCode(const QString &language);
    void appendCode(const QString &code);
    // A long table is shown as a run of tables of at most this many body rows each, sharing formats and
    // column widths: Qt lays out a changed table whole, so a new row then costs the same however long
    // the table already is.
    static constexpr int tableRunRows = 16;

    // Adds the body rows in `rows` to a table already shown, which was written from `headerAndDelimiter`
    // and has `bodyRows` body rows, the last ones in `lastRun`; with `redoLast` the table's last row is
    // written again as the first of them.
    void appendTableRows(QTextTable *lastRun, int bodyRows, QStringView headerAndDelimiter, QStringView rows,
                         bool redoLast);
    // The last table written, if any: the last of its runs, and how many body rows it has in all.
    QTextTable *lastTable() const { return m_lastTable; }
    int lastTableBodyRows() const { return m_lastTableBodyRows; }

    QTextCharFormat blockCharFormat(int headingLevel = 0) const;
    QTextCharFormat codeFormat() const;

private:
    friend struct MarkdownCallbacks;
    void newBlock(const QTextBlockFormat &block, const QTextCharFormat &chars);
    QTextBlockFormat proseBlock() const;
    void insert(const QString &text);
    void insertProse(const QString &text);
    void orientTable();
    void startRun(int run);
    void fixColumnWidths();
    int rowInRun(int bodyRow) const;
    bool inWrittenCell() const;

    QTextCursor &m_cursor;
    bool &m_fresh;
    const MarkdownStyle &m_style;
    QList<CodeBlockSpan> &m_codeBlocks;
    // Parsing state.
    struct ListLevel {
        QTextListFormat format;
        QTextList *list = nullptr;
    };
    QList<ListLevel> m_lists;
    QList<QTextCharFormat> m_formats;
    int m_quoteDepth = 0;
    bool m_itemOpen = false;
    bool m_inCode = false;
    QString m_codeLanguage;
    QString m_codeText;
    // The table being written: its run being written, which run that is, where the current row stands
    // in it and which body row it is (-1 in the header), and how many body rows the table has in all.
    QTextTable *m_table = nullptr;
    int m_run = 0;
    int m_tableRow = -1;
    int m_row = -1;
    int m_bodyRow = -1;
    int m_bodyRows = 0;
    int m_headRows = 0;
    // Body rows before this one are already shown.
    int m_firstBodyRow = 0;
    int m_column = -1;
    QTextTable *m_appendTo = nullptr;
    int m_appendBodyRows = 0;
    bool m_redoLast = false;
    QTextTable *m_lastTable = nullptr;
    int m_lastTableBodyRows = 0;
    QList<Qt::Alignment> m_alignments;
    QString m_imageSource;
};
