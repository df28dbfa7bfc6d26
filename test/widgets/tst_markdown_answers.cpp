/*
 * Renders markdown and typed text through MassageDocument and checks the resulting QTextDocument:
 * its structure, formats, code spans, links, directions and laid-out positions. The helpers turn a
 * document into comparable values: dump() writes it out as text, renderedInPieces() does so for an
 * answer that arrives in chunks, and anchors() and directionOf() pull out single properties. Test
 * slots build their own documents, from sample files or inline strings, so they share no state and
 * can run alone. Checks that depend on line positions need setTextWidth() first, because the
 * layout follows from the width.
 */
#include "feature/chat/view/components/markdown_writer.h"
#include "feature/chat/view/components/massage_document.h"
#include "test_paths.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFontDatabase>
#include <QPainter>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QtTest>

namespace {

// Reads a sample as UTF-8. A file that can't be opened ends the whole run through qFatal, since an
// empty string would leave the piecewise test with no cuts to try and let it pass.
QString sample(const QString &name)
{
    QFile file(QStringLiteral(TOLVIK_TEST_DATA "/markdown/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing sample %s", qPrintable(name));
    return QString::fromUtf8(file.readAll());
}

// Writes a format as "key=value;" pairs. The properties come in a QMap, which is sorted by key, so
// equal formats give equal text whatever order their properties were set in.
QString describe(const QTextFormat &format)
{
    QString out;
    QDebug d(&out);
    d.nospace();
    const QMap<int, QVariant> properties = format.properties();
    // The object index only numbers lists and tables as they were made.
    for (auto it = properties.begin(); it != properties.end(); ++it)
        if (it.key() != QTextFormat::ObjectIndex)
            d << it.key() << '=' << it.value() << ';';
    return out;
}

void dumpFrame(QTextFrame *frame, QString &out);

// Writes one line for the block, with its list position and list format if it is in a list, then
// one line per run of equally formatted text. "ab" in bold followed by a plain "c" gives two run
// lines, [ab] and [c].
void dumpBlock(const QTextBlock &block, QString &out)
{
    out += QStringLiteral("block ") + describe(block.blockFormat());
    if (const QTextList *list = block.textList())
        out += QStringLiteral(" list#%1 ").arg(list->itemNumber(block)) + describe(list->format());
    out += u'\n';
    QString runText;
    QTextCharFormat runFormat;
    // Ends the current run. The text is empty when the first fragment's format differs from the
    // default runFormat, and then nothing is written.
    auto flush = [&] {
        if (!runText.isEmpty())
            out += QStringLiteral("  [") + runText + QStringLiteral("] ") + describe(runFormat) + u'\n';
        runText.clear();
    };
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        // Neighbouring fragments with equal formats are joined into one run, so the dump doesn't
        // depend on where the document happened to split its text.
        if (fragment.charFormat() != runFormat)
            flush();
        runFormat = fragment.charFormat();
        runText += fragment.text();
    }
    // The loop writes a run only when the format changes, so the last one is still pending here.
    flush();
}

// Walks a frame in document order. Tables are written cell by cell with their size and formats,
// other child frames by recursion, and plain blocks through dumpBlock().
void dumpFrame(QTextFrame *frame, QString &out)
{
    for (auto it = frame->begin(); !it.atEnd(); ++it) {
        if (QTextFrame *child = it.currentFrame()) {
            if (auto *table = qobject_cast<QTextTable *>(child)) {
                out += QStringLiteral("table %1x%2 ").arg(table->rows()).arg(table->columns()) + describe(table->format())
                       + u'\n';
                for (int r = 0; r < table->rows(); ++r)
                    for (int c = 0; c < table->columns(); ++c) {
                        const QTextTableCell cell = table->cellAt(r, c);
                        out += QStringLiteral(" cell %1,%2 ").arg(r).arg(c) + describe(cell.format()) + u'\n';
                        for (auto cit = cell.begin(); !cit.atEnd(); ++cit)
                            dumpBlock(cit.currentBlock(), out);
                    }
            } else {
                dumpFrame(child, out);
            }
        } else {
            dumpBlock(it.currentBlock(), out);
        }
    }
}

// Blocks, formats, directions and text of a rendered message.
QString dump(MassageDocument &document)
{
    QString out;
    dumpFrame(document.document().rootFrame(), out);
    // The code spans are kept beside the QTextDocument, not in its frames. Adding them makes a
    // wrong language, position or code text show up in a comparison of dumps too.
    for (const CodeBlockSpan &code : document.codeBlocks())
        out += QStringLiteral("code %1 at %2: %3\n").arg(code.language).arg(code.headerPosition).arg(code.code);
    return out;
}

// Whether every letter, narrow or wide, and a sentence's letters each take the same room in `font`.
bool advancesAlike(const QFont &font)
{
    const QFontMetricsF metrics(font);
    const qreal width = metrics.horizontalAdvance(u'M');
    for (const QChar letter : QStringLiteral("il.WMm"))
        if (qAbs(metrics.horizontalAdvance(letter) - width) > 0.01)
            return false;
    const QString sentence = QStringLiteral("Sphinx of black quartz, judge my vow!");
    // Measuring a whole sentence also catches kerning and other shaping that single letters don't
    // show: with an M of 10 pixels, its 37 characters must come to 370 within 0.05. A width of 0
    // is refused, because a font without any advances would pass every other check.
    return width > 0 && qAbs(metrics.horizontalAdvance(sentence) - width * sentence.size()) < 0.05;
}

// Tells a machine without a fixed-width font from a document that failed to pick one. Families are
// measured at 16 pixels, and the search stops at the first that fits.
bool monospaceInstalled()
{
    for (const QString &family : QFontDatabase::families()) {
        QFont font(family);
        font.setPixelSize(16);
        if (advancesAlike(font))
            return true;
    }
    return false;
}

// The rendered document on a message's dark background, under the build folder for people to look at.
bool saveScreenshot(MassageDocument &document, const QString &name)
{
    // The picture is the 400 pixel message plus a 12 pixel margin on each side, hence 424 and
    // height + 24. The height is that of the current layout, so the caller should have set the
    // text width to 400.
    QImage image(424, document.height() + 24, QImage::Format_RGB32);
    image.fill(QColor(0x2A2A2A));
    QPainter painter(&image);
    painter.translate(12, 12);
    document.draw(painter, QRectF(0, 0, 400, document.height()), 0, 0, Qt::transparent);
    painter.end();
    QDir().mkpath(QStringLiteral(TOLVIK_BUILD_DIR "/screenshots"));
    // Written whole or not at all: the font variants of this test run side by side.
    QSaveFile file(QStringLiteral(TOLVIK_BUILD_DIR "/screenshots/%1.png").arg(name));
    // The steps run in order and stop at the first failure. Without commit() QSaveFile drops what
    // was written, and an earlier picture of that name stays as it was.
    return file.open(QIODevice::WriteOnly) && image.save(&file, "PNG") && file.commit();
}

// A function and not a constant of the namespace, because QTEST_MAIN creates the QApplication only
// after static objects have been initialised.
QFont messageFont()
{
    return QApplication::font();
}

// Feeds the text to an empty document as a stream would, then finishes and dumps it. The cuts must
// ascend and lie inside the text: {3, 5} on eight characters appends 0-2, 3-4 and 5-7. They count
// UTF-16 units, so a cut may fall inside a surrogate pair or between the two stars of a bold mark.
QString renderedInPieces(const QString &text, const QList<qsizetype> &cuts)
{
    MassageDocument document(messageFont(), MassageDocument::Format::markdown);
    qsizetype from = 0;
    for (const qsizetype cut : cuts) {
        document.append(QStringView(text).mid(from, cut - from));
        from = cut;
    }
    document.append(QStringView(text).mid(from));
    // Comes after the last piece and before the dump, so that what is compared is the finished
    // message and not one still waiting for more text.
    document.finish();
    return dump(document);
}

// Collects link targets in order of first appearance. A link whose text is spread over several
// fragments, or one used twice, is listed once.
QList<QString> anchors(MassageDocument &document)
{
    QList<QString> found;
    for (QTextBlock block = document.document().begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isAnchor() && !found.contains(it.fragment().charFormat().anchorHref()))
                found.append(it.fragment().charFormat().anchorHref());
    return found;
}

// The direction of the first block whose text contains `needle`.
Qt::LayoutDirection directionOf(MassageDocument &document, const QString &needle)
{
    for (QTextBlock block = document.document().begin(); block.isValid(); block = block.next())
        if (block.text().contains(needle))
            return block.blockFormat().layoutDirection();
    // The fallback equals neither left to right nor right to left, so a needle that isn't found
    // fails the caller's comparison, and the warning says which one it was.
    qWarning() << "no block with" << needle;
    return Qt::LayoutDirectionAuto;
}

} // namespace

// QtTest runs the private slots as tests. A slot whose name ends in _data is not a test itself but
// supplies the rows for the slot it is named after.
class TestMarkdownAnswers : public QObject {
    Q_OBJECT

private slots:
    void piecesEqualWhole_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *name : {"prose.md", "code.md", "table.md", "table_long.md", "arabic.md", "unsafe.md"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    // However the answer arrived, the finished message is the one rendered from the whole text.
    void piecesEqualWhole()
    {
        QFETCH(QString, name);
        const QString text = sample(name);
        MassageDocument whole(messageFont(), text, MassageDocument::Format::markdown);
        const QString expected = dump(whole);
        // Tries every place where a text can be split into two non-empty pieces: for "abc" these
        // are 1 and 2. The comparison is done by hand so that a failure prints the cut along with
        // both dumps.
        for (qsizetype cut = 1; cut < text.size(); ++cut) {
            const QString got = renderedInPieces(text, {cut});
            if (got != expected) {
                qDebug().noquote() << "cut at" << cut << "\n" << got << "\nexpected\n" << expected;
                QFAIL("two pieces differ from the whole");
            }
        }
        // The other extreme: each piece is a single UTF-16 unit, so every mark longer than one
        // character arrives in parts.
        QList<qsizetype> everyCharacter;
        for (qsizetype i = 1; i < text.size(); ++i)
            everyCharacter.append(i);
        QCOMPARE(renderedInPieces(text, everyCharacter), expected);
        // The fixed seed gives the same cuts on every run, so a failure can be repeated. Steps are
        // 1 to 39 units, since the upper bound is exclusive, and as they are at least 1 the cuts
        // ascend as renderedInPieces() needs.
        QRandomGenerator random(42);
        for (int round = 0; round < 20; ++round) {
            QList<qsizetype> cuts;
            for (qsizetype at = random.bounded(1, 40); at < text.size(); at += random.bounded(1, 40))
                cuts.append(at);
            QCOMPARE(renderedInPieces(text, cuts), expected);
        }
    }

    // A long table is shown as runs of a bounded number of rows that line up as one: the header only in
    // the first, every row once and in order, and the same column widths in every run, taken from the
    // rows before the first cut whatever comes after it.
    void longTableIsRunsThatLineUp()
    {
        // Renders the source and returns the format of each top-level table, together with the
        // first-column text of all their rows in reading order. Paragraphs between the tables are
        // passed over.
        const auto tablesOf = [](const QString &source) {
            MassageDocument document(messageFont(), source, MassageDocument::Format::markdown);
            QList<QTextTableFormat> formats;
            QStringList rows;
            for (auto it = document.document().rootFrame()->begin(); !it.atEnd(); ++it) {
                auto *table = qobject_cast<QTextTable *>(it.currentFrame());
                if (!table)
                    continue;
                formats.append(table->format());
                // QVERIFY leaves the function it stands in with a plain return, which wouldn't
                // compile in a lambda that returns a value, so it gets a lambda of its own. The
                // first table may hold one row more, for the header.
                [&] { QVERIFY(table->rows() <= MarkdownWriter::tableRunRows + (formats.size() == 1 ? 1 : 0)); }();
                for (int r = 0; r < table->rows(); ++r) {
                    const QTextTableCell cell = table->cellAt(r, 0);
                    rows.append(document.textBetween(cell.firstPosition(), cell.lastPosition()));
                }
            }
            return std::pair{formats, rows};
        };
        // Two full runs and a remainder of three rows. If tableRunRows were 20, this would be 43
        // body rows, shown as tables of 21 (with the header), 20 and 3 rows.
        const int count = 2 * MarkdownWriter::tableRunRows + 3;
        QString source = QStringLiteral("| n | text |\n|---|---|\n");
        // The second column cycles through one to five words, so runs sized by their own cells
        // could come out with different widths.
        for (int row = 1; row <= count; ++row)
            source += QStringLiteral("| %1 | %2 |\n").arg(row).arg(QStringLiteral("word ").repeated(row % 5 + 1));
        const auto [formats, rows] = tablesOf(source);
        QCOMPARE(formats.size(), 3);
        QStringList expected{QStringLiteral("n")};
        for (int row = 1; row <= count; ++row)
            expected.append(QString::number(row));
        QCOMPARE(rows, expected);
        QCOMPARE(formats[0].headerRowCount(), 1);
        QCOMPARE(formats[0].columnWidthConstraints().size(), 2);
        for (const QTextTableFormat &format : formats)
            QCOMPARE(format.columnWidthConstraints(), formats[0].columnWidthConstraints());
        // No margin below the first run or above the second, so no gap shows at the seam. Only the
        // end of the whole table has space after it.
        QCOMPARE(formats[0].bottomMargin(), 0.0);
        QVERIFY(formats[1].topMargin() <= 0);
        QVERIFY(formats[2].bottomMargin() > 0);

        // The added row is far wider than the others but falls in the last run, so the widths
        // fixed by the first must not move.
        const QString longerLater = source + QStringLiteral("| last | %1 |\n").arg(QStringLiteral("long ").repeated(40));
        QCOMPARE(tablesOf(longerLater).first.first().columnWidthConstraints(), formats[0].columnWidthConstraints());
        // Every run reads in the header's direction.
        QString arabic = QStringLiteral("| # | \u0627\u0633\u0645 |\n|---|---|\n");
        // The body holds only digits and a Latin x, and the later runs have no header row of their
        // own, so their direction has to be carried over from the Arabic word in the header.
        for (int row = 1; row <= count; ++row)
            arabic += QStringLiteral("| %1 | x |\n").arg(row);
        for (const QTextTableFormat &format : tablesOf(arabic).first)
            QCOMPARE(format.layoutDirection(), Qt::RightToLeft);
        // A short table keeps the widths its own cells ask for.
        QVERIFY(tablesOf(QStringLiteral("| a | b |\n|---|---|\n| 1 | 2 |\n")).first.first().columnWidthConstraints().isEmpty());
    }

    void codeBlocksKeepTheirCodeExactly()
    {
        MassageDocument document(messageFont(), sample(QStringLiteral("code.md")), MassageDocument::Format::markdown);
        const QList<CodeBlockSpan> blocks = document.codeBlocks();
        QCOMPARE(blocks.size(), 2);
        QCOMPARE(blocks[0].language, QStringLiteral("python"));
        QVERIFY(blocks[0].code.startsWith(QStringLiteral("def add(a, b):\n    return a + b\n\n\nprint(")));
        QVERIFY(blocks[0].code.endsWith(QStringLiteral("to wrap")));
        QCOMPARE(blocks[1].language, QString());
        QCOMPARE(blocks[1].code, QStringLiteral("plain text"));
        // Code is on its own background, and a long line wraps inside the message's width.
        document.setTextWidth(300);
        // The ideal width is that of the widest laid-out line, so a code line that refused to wrap
        // would push it past 300.
        QCOMPARE(document.document().idealWidth() <= 300, true);
        // headerPosition lies in the block above the code that carries the language label, so the
        // first line of code is the block after it.
        const QTextBlock code = document.document().findBlock(blocks[0].headerPosition).next();
        QCOMPARE(code.blockFormat().intProperty(MarkdownBlock::kind), int(MarkdownBlock::code));
        QVERIFY(code.blockFormat().hasProperty(QTextFormat::BackgroundBrush));
    }

    // In a code block narrow and wide letters take the same room, so columns line up. Measured: Qt's
    // fixed-pitch flag is false for Noto Sans Mono, whose letters all advance alike.
    void codeLettersAdvanceAlike()
    {
        MassageDocument document(messageFont(), QStringLiteral("```\niiiiiiii|\nWWWWWWWW|\nl.l.l.l.|\nMmMmMmMm|\n```\n"),
                                 MassageDocument::Format::markdown);
        document.setTextWidth(400);
        const QTextBlock code = document.document().findBlock(document.codeBlocks().first().headerPosition).next();
        QCOMPARE(code.blockFormat().intProperty(MarkdownBlock::kind), int(MarkdownBlock::code));
        // The fragment's format holds only the font properties set on it. Resolving against the
        // document's default font fills in the rest, such as the size, and gives the font that is
        // really drawn.
        const QFont font = code.begin().fragment().charFormat().font().resolve(document.document().defaultFont());
        // QFontInfo names the family that was matched on this machine, which may differ from the
        // one asked for.
        const QString family = QFontInfo(font).family();
        // Saved before the checks below, so there is a picture to look at even when the test skips
        // or fails.
        QVERIFY(saveScreenshot(document, QStringLiteral("markdown_code_") + QString(family).replace(u' ', u'_')));
        // Skips only if no installed family is fixed-width. If there is one and the code block
        // still got a proportional font, that is a failure.
        if (!advancesAlike(font)) {
            if (!monospaceInstalled())
                QSKIP("no installed font has letters that advance alike");
            QFAIL(qPrintable(family + QStringLiteral(" is proportional")));
        }
        // As laid out: the bar after each line of eight letters stands in the same column.
        QList<qreal> bars;
        for (QTextBlock line = code; line.blockFormat().intProperty(MarkdownBlock::kind) == MarkdownBlock::code;
             line = line.next()) {
            // The bar follows eight letters, so its left edge is the sum of their advances. With
            // an i of 4 pixels and a W of 14, the first two bars would stand at 32 and 112.
            const int at = int(line.text().indexOf(u'|'));
            bars.append(line.layout()->lineForTextPosition(at).cursorToX(at));
        }
        // Also guards the loop below, which would pass without checking anything if no code lines
        // had been found.
        QCOMPARE(bars.size(), 4);
        for (const qreal x : bars)
            QVERIFY2(qAbs(x - bars.first()) < 0.5, qPrintable(QStringLiteral("bar at %1, not %2").arg(x).arg(bars.first())));
    }

    // While an answer streams, an open fence grows in place and shows its code so far.
    void openFenceShowsCodeSoFar()
    {
        MassageDocument document(messageFont(), MassageDocument::Format::markdown);
        document.append(u"Intro\n\n```js\nlet a = 1;\nlet b");
        QCOMPARE(document.codeBlocks().size(), 1);
        QCOMPARE(document.codeBlocks()[0].code, QStringLiteral("let a = 1;\nlet b"));
        // Two backticks don't close the fence, so for now they count as code.
        document.append(u" = 2;\n``");
        QCOMPARE(document.codeBlocks()[0].code, QStringLiteral("let a = 1;\nlet b = 2;\n``"));
        // The third backtick turns that last line into the closing fence. It has to leave the code
        // again, along with the line break before it, and the text after it is ordinary text.
        document.append(u"`\nafter");
        QCOMPARE(document.codeBlocks()[0].code, QStringLiteral("let a = 1;\nlet b = 2;"));
        QVERIFY(document.visibleText().endsWith(QStringLiteral("after")));
    }

    void directionPerBlock()
    {
        // directionOf() looks at the first block that contains the needle, so a new paragraph in
        // the sample that repeats one of these words earlier on would change what is tested.
        MassageDocument document(messageFont(), sample(QStringLiteral("arabic.md")), MassageDocument::Format::markdown);
        QCOMPARE(document.direction(), Qt::RightToLeft);
        QCOMPARE(directionOf(document, QStringLiteral("مثال")), Qt::RightToLeft);
        QCOMPARE(directionOf(document, QStringLiteral("فقرة")), Qt::RightToLeft);
        QCOMPARE(directionOf(document, QStringLiteral("echo")), Qt::LeftToRight);
        QCOMPARE(directionOf(document, QStringLiteral("bash")), Qt::LeftToRight);
        QCOMPARE(directionOf(document, QStringLiteral("نص")), Qt::RightToLeft);
        QCOMPARE(directionOf(document, QStringLiteral("text")), Qt::LeftToRight);
        QCOMPARE(directionOf(document, QStringLiteral("second item")), Qt::LeftToRight);
        // Inline code and links are kept left to right inside the Arabic paragraph.
        QVERIFY(document.document().toRawText().contains(QStringLiteral("\u2066code\u2069")));
        // The message's direction button flips every block; code stays left to right.
        document.setDirection(Qt::LeftToRight);
        QCOMPARE(directionOf(document, QStringLiteral("فقرة")), Qt::LeftToRight);
        QCOMPARE(directionOf(document, QStringLiteral("نص")), Qt::LeftToRight);
        QCOMPARE(directionOf(document, QStringLiteral("echo")), Qt::LeftToRight);
        // Going back to right to left restores the first rendering: Arabic blocks turn again,
        // while the item in Latin letters stays left to right.
        document.setDirection(Qt::RightToLeft);
        QCOMPARE(directionOf(document, QStringLiteral("فقرة")), Qt::RightToLeft);
        QCOMPARE(directionOf(document, QStringLiteral("second item")), Qt::LeftToRight);
    }

    void htmlIsTextAndOnlySafeLinksOpen()
    {
        MassageDocument document(messageFont(), sample(QStringLiteral("unsafe.md")), MassageDocument::Format::markdown);
        // Taken from the text as shown, so tags found in it were rendered as characters and not
        // interpreted as markup. The image likewise appears as its description and address.
        const QString shown = document.textBetween(0, document.visibleLength());
        QVERIFY(shown.contains(QStringLiteral("<script>alert(1)</script>")));
        QVERIFY(shown.contains(QStringLiteral("<b>bold</b>")));
        QVERIFY(shown.contains(QStringLiteral("a cat (https://example.com/cat.png)")));
        QVERIFY(shown.contains(QStringLiteral("bad link")));
        // The complete list in order of appearance. The words "bad link" are shown above but have
        // no target here, so an extra anchor for them would break the comparison.
        QCOMPARE(anchors(document), (QList<QString>{QStringLiteral("https://example.com/cat.png"),
                                                   QStringLiteral("http://example.com"),
                                                   QStringLiteral("http://www.example.org"),
                                                   QStringLiteral("mailto:me@example.com")}));
    }

    void textAsReceivedAndAsShown()
    {
        const QString source = sample(QStringLiteral("prose.md"));
        MassageDocument document(messageFont(), source, MassageDocument::Format::markdown);
        // text() gives back the markdown source with its marks, less the white space at both ends,
        // while textBetween() gives what the reader sees.
        QCOMPARE(document.text(), source.trimmed());
        const QString shown = document.textBetween(0, document.visibleLength());
        // The last mark is the invisible isolate character that the document puts before inline
        // code. It is part of the raw text but must not reach text taken from the message.
        for (const QString &mark : {QStringLiteral("**"), QStringLiteral("# "), QStringLiteral("~~"), QStringLiteral("`"),
                                    QStringLiteral("&amp;"), QStringLiteral("\u2066")})
            QVERIFY2(!shown.contains(mark), qPrintable(mark));
        QVERIFY(shown.startsWith(QStringLiteral("Planning a trip\n")));
        QVERIFY(shown.contains(QStringLiteral("strong words")));
        QVERIFY(shown.contains(QStringLiteral("Final words & an entity ☺.")));
        // Adding 2 puts the query inside the word and not at its edge. The offset in the shown
        // text serves as a document position only while no isolate character, which textBetween()
        // leaves out, stands before the word.
        const auto [start, end] = document.wordAt(int(shown.indexOf(QStringLiteral("emphasis"))) + 2);
        QCOMPARE(document.textBetween(start, end), QStringLiteral("emphasis"));
        QVERIFY(document.visibleText().contains(QStringLiteral("Some emphasis, strong words, struck and inline code")));
    }

    // What the user typed is shown as typed.
    void userMessagesStayPlain()
    {
        // No format is passed to the constructor, so this also holds the default to plain text:
        // the stars and backticks stay, and no code span is recorded.
        const QString typed = QStringLiteral("**not bold** and `not code`");
        MassageDocument document(messageFont(), typed);
        QCOMPARE(document.textBetween(0, document.visibleLength()), typed);
        QVERIFY(document.codeBlocks().isEmpty());
    }
};

QTEST_MAIN(TestMarkdownAnswers)
#include "tst_markdown_answers.moc"
