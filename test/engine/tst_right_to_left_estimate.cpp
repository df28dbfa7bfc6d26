/*
 * Checks the estimate of whether a text reads from right to left, and the search for web links in
 * a text. Table rows give a mixed text with the verdict and word counts expected of it, and a
 * further test grows one estimate piece by piece and compares it with a fresh one over the same
 * prefix. The link rows hold the addresses that findLinks() must return, in order.
 */
#include "feature/chat/model/link_finder.h"
#include "feature/chat/model/right_to_left_estimate.h"

#include <QRandomGenerator>
#include <QtTest>

class TestRightToLeftEstimate : public QObject {
    Q_OBJECT

private slots:
    void estimate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("rtl");
        QTest::addColumn<int>("rtlWords");
        QTest::addColumn<int>("counted");
        // Three of five counted words run right to left, a share of 0.6, so the verdict is true;
        // the next row has one of four, 0.25, and gives false.
        QTest::newRow("three Arabic, two English") << QStringLiteral("مرحبا بك صديقي hello world") << true << 3 << 5;
        QTest::newRow("one Arabic among three English") << QStringLiteral("hello مرحبا big world") << false << 1 << 4;
        QTest::newRow("digits only") << QStringLiteral("123 456 7.5 !!") << false << 0 << 0;
        QTest::newRow("empty") << QString() << false << 0 << 0;
        QTest::newRow("blanks only") << QStringLiteral(" \n\t ") << false << 0 << 0;
        // The http address drops out of the count, leaving one word of one, whereas the https
        // address in the next row is counted and makes it one of two.
        QTest::newRow("http link not counted") << QStringLiteral("مرحبا http://example.com/a/b/c") << true << 1 << 1;
        QTest::newRow("https link counts as left to right") << QStringLiteral("مرحبا https://example.com") << true << 1 << 2;
        QTest::newRow("Twi letters are left to right") << QStringLiteral("Ɛyɛ me dɛ sɛ mete ase") << false << 0 << 6;
        QTest::newRow("Twi with two Arabic words") << QStringLiteral("ɔdɔ مرحبا بك") << true << 2 << 3;
        // Digits and brackets don't settle a word's direction, its first letter does: this word
        // counts as right to left, the next row's, opened by a Latin letter, as left to right.
        QTest::newRow("neutral before Arabic") << QStringLiteral("(123)مرحبا abc") << true << 1 << 2;
        QTest::newRow("Latin before Arabic in one word") << QStringLiteral("aمرحبا") << false << 0 << 1;
        QTest::newRow("Hebrew") << QStringLiteral("שלום עולם") << true << 2 << 2;
        // Two of five is a share of exactly 0.4 and still gives false, so a comparison that lets
        // the limit itself pass breaks this row.
        QTest::newRow("exactly 0.4 is not enough") << QStringLiteral("مرحبا بك one two three") << false << 2 << 5;
        QTest::newRow("line breaks split words") << QStringLiteral("مرحبا\nبك\nhello") << true << 2 << 3;
    }
    void estimate()
    {
        QFETCH(QString, text);
        QFETCH(bool, rtl);
        QFETCH(int, rtlWords);
        QFETCH(int, counted);
        const RightToLeftEstimate whole(text);
        QCOMPARE(whole.isRightToLeft(), rtl);
        QCOMPARE(whole.rightToLeftWords(), rtlWords);
        QCOMPARE(whole.countedWords(), counted);
        QCOMPARE(RightToLeftEstimate::isRightToLeft(text), rtl);
        QCOMPARE(RightToLeftEstimate::isRightToLeft(QStringLiteral("  ") + text + QStringLiteral(" \n")), rtl);
    }

    // The streamed form: any cut into pieces gives the whole text's estimate after every piece.
    void growingTextMatchesWholeText()
    {
        const QString text = QStringLiteral("مرحبا بك في http://x.y عالم Tolvik ɛyɛ 42 hello world שלום Ω\nسطر جديد");
        // The fixed seed yields the same cuts on every run, so a failure can be repeated.
        QRandomGenerator random(7);
        for (int round = 0; round < 50; ++round) {
            RightToLeftEstimate growing;
            qsizetype at = 0;
            while (at < text.size()) {
                // A piece has 1 to 6 UTF-16 units, as bounded(6) gives 0 to 5, so cuts also fall
                // inside words and inside the http address; the minimum keeps the last piece
                // within the text.
                const qsizetype n = std::min<qsizetype>(text.size() - at, 1 + random.bounded(6));
                growing.append(QStringView(text).mid(at, n));
                at += n;
                const RightToLeftEstimate prefix(QStringView(text).first(at));
                QCOMPARE(growing.isRightToLeft(), prefix.isRightToLeft());
                QCOMPARE(growing.countedWords(), prefix.countedWords());
            }
        }
    }

    void links_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("urls");
        QTest::newRow("none") << QStringLiteral("no address here, www.example.com either") << QStringList{};
        QTest::newRow("plain") << QStringLiteral("see https://example.com/a?b=1 now")
                               << QStringList{QStringLiteral("https://example.com/a?b=1")};
        QTest::newRow("sentence end") << QStringLiteral("Go to http://example.com.")
                                      << QStringList{QStringLiteral("http://example.com")};
        // The closing bracket belongs to the sentence here because its partner stands before the
        // link; in the next row both are inside the address and stay.
        QTest::newRow("in brackets") << QStringLiteral("(https://example.com/x)")
                                     << QStringList{QStringLiteral("https://example.com/x")};
        QTest::newRow("balanced brackets kept") << QStringLiteral("https://en.wikipedia.org/wiki/Tea_(drink)")
                                                << QStringList{QStringLiteral("https://en.wikipedia.org/wiki/Tea_(drink)")};
        QTest::newRow("two, in Arabic") << QStringLiteral("الرابط https://a.com و HTTP://B.org/ص")
                                        << QStringList{QStringLiteral("https://a.com"), QStringLiteral("HTTP://B.org/ص")};
        QTest::newRow("scheme alone") << QStringLiteral("https:// and http://.") << QStringList{};
        QTest::newRow("other schemes") << QStringLiteral("ftp://x.y javascript:alert(1) file:///etc") << QStringList{};
    }
    void links()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, urls);
        QStringList found;
        for (const LinkSpan &link : findLinks(text)) {
            // The span must index the original text, so that cutting it out there yields the
            // address itself.
            QCOMPARE(text.mid(link.start, link.length), link.url);
            found << link.url;
        }
        QCOMPARE(found, urls);
    }
};

QTEST_GUILESS_MAIN(TestRightToLeftEstimate)
#include "tst_right_to_left_estimate.moc"
