/*
 * Checks the cutting of Markdown into pieces while the text is still arriving, and the helpers
 * that turn Markdown into plain text, vet link targets and decode entities. The central rule for
 * the chunker is that the pieces depend on the text alone, not on how it was delivered. The tests
 * therefore cut a text in one go, cut it again from partial deliveries, and compare the two
 * results. A piece holds offsets into the full text rather than a copy of it.
 */
#include "core/markdown/markdown_chunker.h"
#include "core/markdown/markdown_text.h"
#include "test_paths.h"

#include <QtTest>

namespace {

using Chunk = MarkdownChunker::Chunk;
using Kind = MarkdownChunker::Kind;

// Imitates a text that arrives in parts, with cuts as rising positions. The chunker gets the whole
// text so far each time, not just the new part: for "abcdef" and cuts 2 and 5 it sees "ab", then
// "abcde", then finish() with all six characters. Without cuts there is only the finish() call.
QList<Chunk> chunksInPieces(const QString &text, const QList<qsizetype> &cuts)
{
    MarkdownChunker chunker;
    QString grown;
    QList<Chunk> chunks;
    qsizetype from = 0;
    for (const qsizetype cut : cuts) {
        grown += text.mid(from, cut - from);
        from = cut;
        chunker.scan(grown);
        // Pieces are collected after each scan and added up, which works because takeClosed()
        // hands over a closed piece once.
        chunks += chunker.takeClosed();
    }
    grown += text.mid(from);
    // finish() says that no more text follows, so a piece still waiting for its next line can be
    // closed; the last takeClosed() collects it.
    chunker.finish(grown);
    return chunks + chunker.takeClosed();
}

// Writes the pieces as one readable string for the expected column. Trimming hides which piece
// owns the blank lines between them, so cuts() checks the outer offsets separately.
QString kinds(const QString &text, const QList<Chunk> &chunks)
{
    QStringList out;
    for (const Chunk &c : chunks) {
        const char *kind = c.kind == Kind::Fence ? "fence" : c.kind == Kind::Table ? "table" : "blocks";
        out << QStringLiteral("%1:%2").arg(QLatin1String(kind), text.mid(c.start, c.end - c.start).trimmed());
    }
    return out.join(QStringLiteral(" | "));
}

} // namespace

class TestMarkdownText : public QObject {
    Q_OBJECT

private slots:
    void cuts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pieces");
        QTest::newRow("paragraphs") << QStringLiteral("one\ntwo\n\nthree") << QStringLiteral("blocks:one\ntwo | blocks:three");
        // A blank line alone does not end a list, because the next line may be another item. The
        // piece can close only once "after" shows that the list is over.
        QTest::newRow("a loose list stays whole")
            << QStringLiteral("- a\n\n- b\n\nafter") << QStringLiteral("blocks:- a\n\n- b | blocks:after");
        QTest::newRow("indented continuation stays")
            << QStringLiteral("- a\n\n  more\n\nafter") << QStringLiteral("blocks:- a\n\n  more | blocks:after");
        QTest::newRow("fence is its own piece")
            << QStringLiteral("intro\n```c\nx\n\ny\n```\nafter")
            << QStringLiteral("blocks:intro | fence:```c\nx\n\ny\n``` | blocks:after");
        // A closing fence needs at least as many signs as the opening one: the three tildes are
        // content of the four-tilde fence, and the five close it.
        QTest::newRow("longer closing fence, tilde")
            << QStringLiteral("~~~~\n~~~\n~~~~~\nz") << QStringLiteral("fence:~~~~\n~~~\n~~~~~ | blocks:z");
        // A fence inside a list item stays part of the list's piece, yet the blank line within it
        // must not cut that piece.
        QTest::newRow("indented fence keeps blank lines inside")
            << QStringLiteral("- a\n  ```\n\nb\n  ```\n\nc") << QStringLiteral("blocks:- a\n  ```\n\nb\n  ``` | blocks:c");
        QTest::newRow("table, then text")
            << QStringLiteral("| a | b |\n|---|:-:|\n| 1 | 2 |\nnext")
            << QStringLiteral("table:| a | b |\n|---|:-:|\n| 1 | 2 | | blocks:next");
        QTest::newRow("pipe line without delimiter is text")
            << QStringLiteral("| a |\nplain") << QStringLiteral("blocks:| a |\nplain");
        // 500 words of 5 characters make 2500. The first piece is expected to end at 2005, after
        // 401 whole words, so the cut falls behind a blank and no word is split.
        const QString longLine = QStringLiteral("word ").repeated(500);
        QTest::newRow("a long line of prose goes on in a new piece")
            << longLine + QStringLiteral("end") << QStringLiteral("blocks:") + longLine.left(2005).trimmed() + QStringLiteral(" | blocks:")
                                                       + longLine.mid(2005).trimmed() + QStringLiteral(" end");
        // Each line has 9 characters with its break. 222 lines make 1998 and 223 make 2007, so the
        // cut comes at the first line end beyond 2000, and 7 of the 230 lines are left for the
        // second piece.
        QTest::newRow("a long block goes on at its next line")
            << QStringLiteral("  x = 1;\n").repeated(230) + QStringLiteral("  y")
            << QStringLiteral("blocks:") + QStringLiteral("  x = 1;\n").repeated(223).trimmed() + QStringLiteral(" | blocks:")
                   + QStringLiteral("  x = 1;\n").repeated(7).trimmed() + QStringLiteral("\n  y");
        QTest::newRow("unclosed fence runs to the end")
            << QStringLiteral("```\ncode\n\nmore") << QStringLiteral("fence:```\ncode\n\nmore");
    }
    // Pieces are cut the same however the text arrived.
    void cuts()
    {
        QFETCH(QString, text);
        QFETCH(QString, pieces);
        const QList<Chunk> whole = chunksInPieces(text, {});
        QCOMPARE(kinds(text, whole), pieces);
        // Tries each position inside the text as the single break between two deliveries,
        // including places within a fence marker or a table's delimiter row.
        for (qsizetype cut = 1; cut < text.size(); ++cut)
            QCOMPARE(chunksInPieces(text, {cut}), whole);
        // The pieces must reach from the first character to the last, which the trimmed strings
        // above cannot show.
        QCOMPARE(whole.first().start, 0);
        QCOMPARE(whole.last().end, text.size());
    }

    void samplesCutTheSameInPieces()
    {
        for (const QString &name : QDir(QStringLiteral(TOLVIK_TEST_DATA "/markdown")).entryList({QStringLiteral("*.md")})) {
            QFile file(QStringLiteral(TOLVIK_TEST_DATA "/markdown/") + name);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(file.readAll());
            const QList<Chunk> whole = chunksInPieces(text, {});
            // Here one chunker receives the sample a character at a time, so it has to carry its
            // state across as many scans as the text allows; cuts() breaks a text only once per
            // run.
            QList<qsizetype> everyCharacter;
            for (qsizetype i = 1; i < text.size(); ++i)
                everyCharacter.append(i);
            QCOMPARE(chunksInPieces(text, everyCharacter), whole);
        }
    }

    void plainText_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("plain");
        QTest::newRow("emphasis") << QStringLiteral("Some *soft* and **bold** ~~gone~~") << QStringLiteral("Some soft and bold gone");
        QTest::newRow("heading and list")
            << QStringLiteral("# Title\n\n- one\n- two") << QStringLiteral("Title\none\ntwo");
        QTest::newRow("code included, no fence")
            << QStringLiteral("Run:\n\n```sh\nls -la\n```") << QStringLiteral("Run:\nls -la");
        QTest::newRow("inline code and link")
            << QStringLiteral("Use `git` from [the site](https://git-scm.com).") << QStringLiteral("Use git from the site.");
        // Cells are joined by a blank and rows by a line break; the delimiter row leaves no trace.
        QTest::newRow("table cells") << QStringLiteral("| a | b |\n|---|---|\n| 1 | 2 |") << QStringLiteral("a b\n1 2");
        QTest::newRow("entities") << QStringLiteral("fish &amp; chips &#65;") << QStringLiteral("fish & chips A");
        QTest::newRow("html stays text") << QStringLiteral("a <b>b</b>") << QStringLiteral("a <b>b</b>");
        QTest::newRow("image gives its alt text") << QStringLiteral("![a cat](http://x/c.png)") << QStringLiteral("a cat");
        // The box is dropped together with the list marker, so the plain text does not tell
        // whether the task is done.
        QTest::newRow("task marks are not read") << QStringLiteral("- [x] done") << QStringLiteral("done");
        QTest::newRow("Arabic") << QStringLiteral("**مرحبا** بك") << QStringLiteral("مرحبا بك");
        QTest::newRow("plain text unchanged") << QStringLiteral("Answer: hello") << QStringLiteral("Answer: hello");
    }
    void plainText()
    {
        QFETCH(QString, markdown);
        QFETCH(QString, plain);
        QCOMPARE(markdownToPlainText(markdown), plain);
    }

    void linkTargets_data()
    {
        QTest::addColumn<QString>("href");
        // An empty target means that the link must not be opened. Web and mail addresses are let
        // through, and other schemes are refused.
        QTest::addColumn<QString>("target");
        QTest::newRow("https") << QStringLiteral("https://a.b/c") << QStringLiteral("https://a.b/c");
        // The scheme is compared without regard to case, but the address is returned as written.
        QTest::newRow("http upper case") << QStringLiteral("HTTP://a.b") << QStringLiteral("HTTP://a.b");
        QTest::newRow("mailto") << QStringLiteral("mailto:x@y.z") << QStringLiteral("mailto:x@y.z");
        QTest::newRow("www") << QStringLiteral("www.a.b") << QStringLiteral("http://www.a.b");
        QTest::newRow("e-mail") << QStringLiteral("x@y.z") << QStringLiteral("mailto:x@y.z");
        QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)") << QString();
        QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << QString();
        QTest::newRow("ftp") << QStringLiteral("ftp://a.b") << QString();
        QTest::newRow("relative") << QStringLiteral("docs/a.md") << QString();
        QTest::newRow("data") << QStringLiteral("data:text/html,x") << QString();
    }
    void linkTargets()
    {
        QFETCH(QString, href);
        QFETCH(QString, target);
        QCOMPARE(openableLinkTarget(href), target);
    }

    void entities_data()
    {
        QTest::addColumn<QString>("entity");
        QTest::addColumn<QString>("decoded");
        QTest::newRow("named") << QStringLiteral("&lt;") << QStringLiteral("<");
        // 1605 is hexadecimal 645, the code point of the Arabic letter meem.
        QTest::newRow("decimal") << QStringLiteral("&#1605;") << QStringLiteral("م");
        // This code point does not fit in 16 bits, so the QString has to hold it as a surrogate
        // pair of two units.
        QTest::newRow("hex astral") << QStringLiteral("&#x1F600;") << QStringLiteral("😀");
        QTest::newRow("zero") << QStringLiteral("&#0;") << QStringLiteral("\uFFFD");
        // Unicode ends at 10FFFF, so this is the first number past the end. Like zero, it gives
        // the replacement character instead of an invalid string.
        QTest::newRow("too large") << QStringLiteral("&#x110000;") << QStringLiteral("\uFFFD");
        // An unknown name comes back with its '&' and ';', so the reader sees the text as it was
        // typed.
        QTest::newRow("unknown stays") << QStringLiteral("&bogus;") << QStringLiteral("&bogus;");
    }
    void entities()
    {
        QFETCH(QString, entity);
        QFETCH(QString, decoded);
        QCOMPARE(decodeEntity(entity), decoded);
    }
};

QTEST_GUILESS_MAIN(TestMarkdownText)
#include "tst_markdown_text.moc"
