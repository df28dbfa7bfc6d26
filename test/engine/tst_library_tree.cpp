/*
 * Checks how a loaded library document is browsed as a tree of folders and how a path leads to one
 * template. An item's tags form its folder path and its label is the last step; listings leave out
 * disabled items, while lookup by path still finds them. The browsing tests share one library that
 * initTestCase() loads once and that they only query. Tests of the state before a load or after a
 * failed one build their own library, so they cannot disturb the shared one.
 */
#include "core/text_error.h"
#include "data/helper/libraries.h"
#include "test_paths.h"

#include <QFile>
#include <QtTest>

Q_DECLARE_METATYPE(QList<RoutesLibrary>)

namespace {

// The second member tells a folder (true) from a template (false). It takes part in the
// comparisons, so a folder and a template of one name are different entries.
RoutesLibrary folder(const char *name) { return {QString::fromUtf8(name), true}; }
RoutesLibrary leaf(const char *name) { return {QString::fromUtf8(name), false}; }

QString fixture(const QString &name)
{
    QFile file(QStringLiteral(TOLVIK_TEST_DATA "/library/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    // The file is decoded as UTF-8 before it reaches the loader, which takes text rather than
    // bytes.
    return QString::fromUtf8(file.readAll());
}

// The loader requires a callback for the header's key and source; these tests look at the items
// alone.
void ignoreHeader(const QString &, const QString &) {}

} // namespace

class TestLibraryTree : public QObject {
    Q_OBJECT
    LibraryRensko library{QString(), QString()};

private slots:
    void initTestCase() { library.loadFromDocument(fixture(QStringLiteral("tree.json")), ignoreHeader); }

    void topLevelIsTheEnabledFirstTagsInOrder()
    {
        // The parentheses around the list are needed: the preprocessor does not treat braces as
        // grouping, so the commas between the entries would split the macro's arguments.
        QCOMPARE(library.getFirstRoot(), (QList<RoutesLibrary>{folder("A"), folder("a"), folder("A "), folder("E")}));
    }

    void folderEntries_data()
    {
        QTest::addColumn<QStringList>("path");
        QTest::addColumn<QList<RoutesLibrary>>("entries");
        QTest::newRow("root category: templates and sub-folders, folder and template of one name both stay")
            << QStringList{"A"} << QList<RoutesLibrary>{leaf("a1"), folder("B"), leaf("B")};
        QTest::newRow("second level: a repeated label listed once")
            << QStringList{"A", "B"} << QList<RoutesLibrary>{leaf("b1"), folder("D")};
        QTest::newRow("third level") << QStringList{"A", "B", "D"} << QList<RoutesLibrary>{leaf("deep")};
        QTest::newRow("disabled items make no entries")
            << QStringList{"E"} << QList<RoutesLibrary>{leaf("e1"), leaf("later-disabled")};
        QTest::newRow("a category of disabled items only") << QStringList{"C"} << QList<RoutesLibrary>{};
        QTest::newRow("case counts") << QStringList{"a"} << QList<RoutesLibrary>{leaf("case")};
        QTest::newRow("blanks count") << QStringList{"A "} << QList<RoutesLibrary>{leaf("spaced")};
        QTest::newRow("unknown folder") << QStringList{"X"} << QList<RoutesLibrary>{};
        QTest::newRow("a template is no folder") << QStringList{"A", "B", "D", "deep"} << QList<RoutesLibrary>{};
        QTest::newRow("empty path: the top level")
            << QStringList{} << QList<RoutesLibrary>{folder("A"), folder("a"), folder("A "), folder("E")};
    }

    void folderEntries()
    {
        QFETCH(QStringList, path);
        QFETCH(QList<RoutesLibrary>, entries);
        QCOMPARE(library.getCustomRoot(path), entries);
    }

    void templateLookup_data()
    {
        QTest::addColumn<QStringList>("path");
        // An empty prompt marks a path that must not lead to a template; the lookup is then
        // expected to throw.
        QTest::addColumn<QString>("prompt");
        // Here A and B are the tags and b1 is the label. Where several items match, the last one
        // in the document wins.
        QTest::newRow("the later of two with one folder and label") << QStringList{"A", "B", "b1"} << "later b1";
        QTest::newRow("repeated root template: the later one") << QStringList{"A", "a1"} << "second a1";
        QTest::newRow("a template named like a folder") << QStringList{"A", "B"} << "template named like a folder";
        QTest::newRow("a disabled item is still found") << QStringList{"C", "hidden"} << "disabled in C";
        QTest::newRow("disabled sub-folder") << QStringList{"E", "F", "off-in-E"} << "disabled sub-folder";
        QTest::newRow("last match wins even when it is the enabled one")
            << QStringList{"E", "later-disabled"} << "enabled twin";
        // The tags must match in full: b1 lies in A, B, so leaving out B finds nothing, although A
        // is a correct start.
        QTest::newRow("fewer tags than the item has") << QStringList{"A", "b1"} << "";
        QTest::newRow("label alone") << QStringList{"b1"} << "";
        QTest::newRow("a folder is no template") << QStringList{"A", "B", "D"} << "";
        QTest::newRow("empty path") << QStringList{} << "";
    }

    void templateLookup()
    {
        QFETCH(QStringList, path);
        QFETCH(QString, prompt);
        // The lookup changes the list it is given, so it works on a copy and the fetched path
        // stays whole for the comparisons.
        QStringList shortened = path;
        try {
            const SingleLibrary item = library.getItemFormPath(shortened);
            QCOMPARE(item.prompt, prompt);
            QCOMPARE(item.act, path.last());
        } catch (const TextError &error) {
            // Reaching this point is right only for rows without a prompt; for the others the
            // error's text explains the failure.
            QVERIFY2(prompt.isEmpty(), qPrintable(error.text()));
        }
        // The lookup removes the last step whether it finds a template or throws: A, B, b1 becomes
        // A, B. An empty path has size 0, and the maximum keeps the expected length at 0 instead
        // of -1.
        QCOMPARE(shortened, path.mid(0, qMax<qsizetype>(0, path.size() - 1)));
    }

    void queriesBeforeAnyLoadAreEmpty()
    {
        LibraryRensko fresh{QString(), QString()};
        QVERIFY(!fresh.items());
        QVERIFY(fresh.getFirstRoot().isEmpty());
        QVERIFY(fresh.getCustomRoot({QStringLiteral("A")}).isEmpty());
        // Has to be a named variable, since the lookup modifies its argument and a temporary would
        // not be accepted.
        QStringList path{QStringLiteral("A"), QStringLiteral("a1")};
        QVERIFY_THROWS_EXCEPTION(TextError, fresh.getItemFormPath(path));
    }

    void itemsBeforeAFailureStayAndAnswerQueries()
    {
        LibraryRensko partial{QString(), QString()};
        partial.loadFromDocument(fixture(QStringLiteral("tree.json")), ignoreHeader);
        // The null header is element 0, so the item with the number among its tags is element 2.
        // One sound item stands before it and one after it, which shows where loading stops.
        const QString broken = QStringLiteral(R"([null,
            {"act": "x", "cmd": "X", "enable": true, "prompt": "p", "tags": ["Kept"]},
            {"act": "y", "cmd": "Y", "enable": true, "prompt": "p", "tags": ["Kept", 7]},
            {"act": "z", "cmd": "Z", "enable": true, "prompt": "p", "tags": ["Never"]}])");
        try {
            partial.loadFromDocument(broken, ignoreHeader);
            QFAIL("the broken item should end the load");
        } catch (const TextError &error) {
            QCOMPARE(error.text(), QStringLiteral("library element 2: \"tags\" must hold only strings, tag 1 is a number"));
        }
        // Only x is left. The items of the earlier load are gone, y was rejected, and z was not
        // reached. A failed load therefore does not restore the previous library.
        QCOMPARE(partial.items()->size(), 1);
        QCOMPARE(partial.getFirstRoot(), (QList<RoutesLibrary>{folder("Kept")}));
        QCOMPARE(partial.getCustomRoot({QStringLiteral("Kept")}), (QList<RoutesLibrary>{leaf("x")}));
        QStringList gone{QStringLiteral("A"), QStringLiteral("a1")};
        QVERIFY_THROWS_EXCEPTION(TextError, partial.getItemFormPath(gone));
    }
};

QTEST_GUILESS_MAIN(TestLibraryTree)
#include "tst_library_tree.moc"
