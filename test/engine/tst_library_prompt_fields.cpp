/*
 * Checks how a prompt's text is searched for fields written between two '#' signs, and how the
 * text of one field splits into a label and an example. The tests are data-driven: a _data()
 * function fills a table of rows, and Qt Test calls the function of the same name once per row,
 * where QFETCH reads the columns by name. No state passes from one row to the next.
 */
#include "data/helper/prompt_fields.h"

#include <QtTest>

using Kind = TypeWidgetDialogIntroPage;
// The field list travels from addColumn to QFETCH inside Qt's meta-type system, so the type has to
// be known there.
Q_DECLARE_METATYPE(QList<MatchPrompt>)

class TestLibraryPromptFields : public QObject {
    Q_OBJECT
private slots:
    void findsFields_data()
    {
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QList<MatchPrompt>>("fields");

        QTest::newRow("no field") << "Tell me a joke." << QList<MatchPrompt>{};
        QTest::newRow("one free-text field") << "Write about #Topic=Climate change#."
                                             << QList<MatchPrompt>{{"Topic=Climate change", Kind::editText}};
        QTest::newRow("a repeated field appears once")
            << "#A# and #B# and #A#" << QList<MatchPrompt>{{"A", Kind::editText}, {"B", Kind::editText}};
        QTest::newRow("adjacent signs: an empty field") << "x ## y" << QList<MatchPrompt>{{"", Kind::editText}};
        // Signs pair up from the left: the first two enclose A, and the third, after the 5, finds
        // no partner and opens no field.
        QTest::newRow("odd count: the last sign is text")
            << "#A# costs 5# only" << QList<MatchPrompt>{{"A", Kind::editText}};
        // Four signs make two pairs. The sign that closes A is used up and cannot open another
        // field, so B lies between two fields as plain text.
        QTest::newRow("matches do not overlap") << "#A#B#C#" << QList<MatchPrompt>{{"A", Kind::editText}, {"C", Kind::editText}};
        QTest::newRow("Language anywhere makes a drop-down")
            << "Translate into #Target Language=French# for #Name#"
            << QList<MatchPrompt>{{"Target Language=French", Kind::dropDownLang}, {"Name", Kind::editText}};
        QTest::newRow("Language is case-sensitive") << "#language=French#" << QList<MatchPrompt>{{"language=French", Kind::editText}};
        QTest::newRow("the inner text is not trimmed")
            << "# Language = German #" << QList<MatchPrompt>{{" Language = German ", Kind::dropDownLang}};
        QTest::newRow("a line break belongs to the field")
            << "#Notes=one\ntwo#" << QList<MatchPrompt>{{"Notes=one\ntwo", Kind::editText}};
        QTest::newRow("same text twice, one field, in order of first appearance")
            << "#B# #A# #B#" << QList<MatchPrompt>{{"B", Kind::editText}, {"A", Kind::editText}};
        QTest::newRow("Arabic label with a language drop-down")
            << "ترجم إلى #اللغة (Language)=English#" << QList<MatchPrompt>{{"اللغة (Language)=English", Kind::dropDownLang}};
    }

    void findsFields()
    {
        QFETCH(QString, prompt);
        QFETCH(QList<MatchPrompt>, fields);
        QCOMPARE(findPromptFields(prompt), fields);
    }

    void splitsLabelAndExample_data()
    {
        QTest::addColumn<QString>("inner");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("example");
        QTest::newRow("label and example") << "Topic=Climate change" << "Topic" << "Climate change";
        QTest::newRow("no '='") << "Topic" << "Topic" << "Topic";
        // The label ends at the first '=' and the example starts after the last one, so b belongs
        // to neither. Without '=', as in the row above, the whole text serves as both.
        QTest::newRow("several '='") << "a=b=c" << "a" << "c";
        QTest::newRow("empty") << "" << "" << "";
        QTest::newRow("ends with '='") << "Topic=" << "Topic" << "";
    }

    void splitsLabelAndExample()
    {
        QFETCH(QString, inner);
        QFETCH(QString, label);
        QFETCH(QString, example);
        QCOMPARE(promptFieldLabel(inner), label);
        QCOMPARE(promptFieldExample(inner), example);
    }
};

QTEST_GUILESS_MAIN(TestLibraryPromptFields)
#include "tst_library_prompt_fields.moc"
