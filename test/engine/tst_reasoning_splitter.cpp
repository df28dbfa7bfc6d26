// A reasoning model's thinking kept apart from its answer, however the content is cut into pieces.
#include "openai/reasoning_splitter.h"

#include <QtTest>

namespace {

// Running totals of the two parts over one splitter's outputs. The tests that use it compare the
// totals only after finish() has been taken in as well.
struct Split {
    QString reasoning;
    QString answer;
};

// Adds one output to the totals. answerWasReasoning speaks of answer text already handed out, so
// that text moves across before the new text is appended; the other order would carry this
// output's own answer over too. With "The prompt opened it.\n" already in the answer, a later
// "</think>\n\nAnswer." moves it to the reasoning and leaves "Answer.".
void take(Split &into, const ReasoningSplitter::Output &out)
{
    if (out.answerWasReasoning) {
        into.reasoning += into.answer;
        into.answer.clear();
    }
    into.reasoning += out.reasoning;
    into.answer += out.answer;
}

Split splitPieces(const QStringList &pieces)
{
    // A new splitter for each list of pieces, so nothing held back from one cut leaks into the
    // next.
    ReasoningSplitter splitter;
    Split split;
    for (const QString &piece : pieces)
        take(split, splitter.feedContent(piece));
    take(split, splitter.finish());
    return split;
}

} // namespace

class TestReasoningSplitter : public QObject {
    Q_OBJECT

private slots:
    void everyCutOfTheContentGivesTheSameParts_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("reasoning");
        QTest::addColumn<QString>("answer");
        // The line break after the opening tag and the blank lines after the closing one belong to
        // neither part; the break before the closing tag stays in the reasoning.
        QTest::newRow("think block") << "<think>\nCount the *rivers*.\n</think>\n\nThree rivers."
                                     << "Count the *rivers*.\n" << "Three rivers.";
        QTest::newRow("thinking block after blanks") << "\n <thinking>Weigh it.</thinking>The answer."
                                                     << "Weigh it." << "The answer.";
        QTest::newRow("closing tag without an opening one") << "The prompt opened it.\n</think>\n\nAnswer."
                                                            << "The prompt opened it.\n" << "Answer.";
        QTest::newRow("no tags") << "Plain answer, < and > and </b>." << "" << "Plain answer, < and > and </b>.";
        QTest::newRow("a tag later in the answer stays text") << "Use <think> in a prompt." << ""
                                                              << "Use <think> in a prompt.";
        // "<thin" matches the first five characters of "<think>" and the blank rules the tag out,
        // so the text held back so far must come out as answer.
        QTest::newRow("a tag's beginning that is no tag") << "<thin crust> pizza" << "" << "<thin crust> pizza";
        QTest::newRow("a block never closed is all thinking") << "<think>Still weighing" << "Still weighing" << "";
        QTest::newRow("empty block") << "<think>\n\n</think>\n\nHi." << "" << "Hi.";
        QTest::newRow("a second closing tag is answer text") << "<think>a</think>b</think>c" << "a" << "b</think>c";
        QTest::newRow("Arabic") << "<think>أفكر</think>\nمرحبا" << "أفكر" << "مرحبا";
    }
    void everyCutOfTheContentGivesTheSameParts()
    {
        QFETCH(QString, content);
        QFETCH(QString, reasoning);
        QFETCH(QString, answer);
        // A failed QVERIFY2 returns from the lambda only, so the remaining cuts still run, and the
        // message names the cut that failed.
        const auto check = [&](const QStringList &pieces, const QString &how) {
            const Split split = splitPieces(pieces);
            QVERIFY2(split.reasoning == reasoning, qPrintable(how + QStringLiteral(": ") + split.reasoning));
            QVERIFY2(split.answer == answer, qPrintable(how + QStringLiteral(": ") + split.answer));
        };
        check({content}, QStringLiteral("whole"));
        QStringList single;
        for (QChar c : content)
            single << QString(c);
        check(single, QStringLiteral("one character at a time"));
        // Three pieces for each pair a <= b. Equal or outermost positions give empty pieces, so
        // those are covered too; 26 characters make 27 * 28 / 2 = 378 cuts.
        for (qsizetype a = 0; a <= content.size(); ++a) {
            for (qsizetype b = a; b <= content.size(); ++b)
                check({content.first(a), content.sliced(a, b - a), content.sliced(b)},
                      QStringLiteral("cut at %1 and %2").arg(a).arg(b));
        }
    }

    // A server that names the thinking in a field of its own has its answer taken as it comes.
    void aReasoningFieldKeepsTheAnswersTagsAsText()
    {
        ReasoningSplitter splitter;
        Split split;
        take(split, splitter.feedReasoning(QStringLiteral("Think ")));
        take(split, splitter.feedReasoning(QStringLiteral("first.")));
        // The tag is cut in two so that a splitter still looking for one would hold it back. After
        // feedReasoning() both halves must come through as answer.
        take(split, splitter.feedContent(QStringLiteral("Close with </th")));
        take(split, splitter.feedContent(QStringLiteral("ink> here.")));
        take(split, splitter.finish());
        QCOMPARE(split.reasoning, QStringLiteral("Think first."));
        QCOMPARE(split.answer, QStringLiteral("Close with </think> here."));
    }

    // The text that may still become a tag is held back, and nothing more: the answer streams on.
    void onlyAPossibleTagIsHeldBack()
    {
        ReasoningSplitter splitter;
        QCOMPARE(splitter.feedContent(QStringLiteral("<thi")).answer, QString());
        ReasoningSplitter::Output out = splitter.feedContent(QStringLiteral("nk>Weighing </thi"));
        QCOMPARE(out.reasoning, QStringLiteral("Weighing "));
        out = splitter.feedContent(QStringLiteral("nk>Done"));
        QCOMPARE(out.answer, QStringLiteral("Done"));
        ReasoningSplitter plain;
        // "</" may begin a closing tag, so only "Hello " comes out; the "b" settles it, and the
        // held "</" leads the next output.
        QCOMPARE(plain.feedContent(QStringLiteral("Hello </")).answer, QStringLiteral("Hello "));
        QCOMPARE(plain.feedContent(QStringLiteral("b> world")).answer, QStringLiteral("</b> world"));
    }
};

// The splitter works on strings alone, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestReasoningSplitter)
#include "tst_reasoning_splitter.moc"
