/*
 * Takes whole library documents through loadFromApi() and checks three results together: the
 * failure text, the items left in the library and the stored API key and source address. Each case
 * first puts known values in place, so it can tell "replaced" from "left alone". The fixture is
 * then written over the bundled Arabic copy and loaded with the device offline. Further tests
 * follow the key into the credential store and try cipher settings that do not fit the document.
 */
#include "data/helper/libraries.h"
#include "library_test_scope.h"
#include "test_paths.h"

#include <QtTest>

// Library documents through a whole load. The device is offline, so every load reads the bundled
// Arabic copy, which each case replaces with its fixture.
class TestLibraryLoad : public QObject {
    Q_OBJECT
    TestAssets assets;
    // Stored ahead of a load; finding them afterwards shows that the document's header was not
    // applied.
    const QString before = QStringLiteral("sk-before");
    const QString beforeSource = QStringLiteral("https://before.example/");

    // Waits for the load and returns its failure text, empty on success.
    static QString load(LibraryRensko &library, AppScope &scope) { return QCoro::waitFor(failureOf(library.loadFromApi(scope))); }

private slots:
    void documents_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("failure");
        // Number of items expected after the load. The value -1 means the document was refused
        // before the old items were dropped, so the earlier single item must remain.
        QTest::addColumn<int>("items");
        // An empty key or source means that the value set before the load must still be there.
        QTest::addColumn<QString>("apiKey");
        QTest::addColumn<QString>("source");

        const QString none;
        const QString guide = QStringLiteral("https://example.org/guide.html");
        QTest::newRow("header and items") << "good" << none << 2 << demoApiKey << guide;
        // A null header is allowed and items are optional, so this succeeds and still replaces the
        // old item, leaving none.
        QTest::newRow("only null: no items, nothing stored") << "only_null" << none << 0 << none << none;
        QTest::newRow("null header") << "null_header" << none << 1 << none << none;
        QTest::newRow("deciphered key not UTF-8") << "key_invalid_utf8"
                                                  << "\"key\" does not decipher: the key deciphers to bytes that are not UTF-8 text"
                                                  << 0 << none << none;
        QTest::newRow("deciphered key with a line break")
            << "key_with_line_break" << "\"key\" does not decipher: the key deciphers to text with control characters"
            << 0 << none << none;
        // This one is a JSON array, so the old items are already gone when it fails. The next two
        // rows are not arrays and keep them, hence 0 here and -1 there.
        QTest::newRow("empty array") << "empty_array" << "the library document is an empty array" << 0 << none << none;
        QTest::newRow("not an array") << "not_array" << "must be a JSON array" << -1 << none << none;
        QTest::newRow("not JSON") << "not_json" << "the library document is not JSON" << -1 << none << none;
        // The header is read before the items, so an error in it leaves no items at all.
        QTest::newRow("header without source stores nothing")
            << "header_without_source" << "library header: \"source\" is missing" << 0 << none << none;
        QTest::newRow("source null") << "header_source_null" << "library header: \"source\" must be a string, found null"
                                     << 0 << none << none;
        QTest::newRow("key a number") << "header_key_number" << "library header: \"key\" must be a string, found a number"
                                      << 0 << none << none;
        QTest::newRow("header of the wrong kind")
            << "header_string" << "library header: the header must be an object or null, found a string" << 0 << none << none;
        QTest::newRow("bad Base64") << "bad_base64" << "\"key\" does not decipher: the cipher text is not standard Base64"
                                    << 0 << none << none;
        QTest::newRow("bad padding") << "bad_padding" << "\"key\" does not decipher: the cipher text has bad padding"
                                     << 0 << none << none;
        // Elements are numbered from the start of the document with the header as 0. Element 1 was
        // taken in before element 2 failed, so one item stays.
        QTest::newRow("item not an object: the items before it stay")
            << "item_not_object" << "library element 2: an item must be an object, found a string" << 1 << none << none;
        QTest::newRow("act missing") << "item_missing_act" << "library element 1: \"act\" is missing" << 0 << none << none;
        QTest::newRow("cmd a number") << "item_cmd_number" << "library element 1: \"cmd\" must be a string, found a number"
                                      << 0 << none << none;
        QTest::newRow("prompt missing") << "item_prompt_missing" << "library element 1: \"prompt\" is missing" << 0 << none << none;
        // Key and source are stored after all the items have been read, so a fault further down
        // keeps a valid header from taking effect.
        QTest::newRow("a sound header before a broken item stores nothing")
            << "header_then_bad_item" << "library element 2: \"enable\" must be a boolean, found a string" << 1 << none << none;
        QTest::newRow("enable a string, after two good items")
            << "item_enable_string" << "library element 3: \"enable\" must be a boolean, found a string" << 2 << none << none;
        QTest::newRow("tags a string") << "item_tags_string"
                                       << "library element 1: \"tags\" must be an array of strings, found a string" << 0 << none << none;
        // Tags are counted from 0, unlike the items, whose numbers start at 1 because of the
        // header.
        QTest::newRow("a tag that is not a string")
            << "item_tag_null" << "library element 1: \"tags\" must hold only strings, tag 0 is null" << 0 << none << none;
        QTest::newRow("enabled item without tags")
            << "enabled_without_tags" << "library element 1: an enabled item needs at least one tag" << 0 << none << none;
    }

    void documents()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, failure);
        QFETCH(int, items);
        QFETCH(QString, apiKey);
        QFETCH(QString, source);

        LibraryTestScope scope(demoLibrarySettings());
        // Being offline sends the load straight to the bundled file, with no server involved.
        scope.fakes.connectivity->online = false;
        scope->appStorg().setApiKey(before);
        scope->appStorg().setUrlPrivate(beforeSource);
        LibraryRensko &library = scope->libraryRensko();
        // Gives the library one old item to lose or keep. The header is null, so the callback has
        // nothing to store and is left empty.
        library.loadFromDocument(QStringLiteral(R"([null, {"act": "old", "cmd": "old", "enable": true, "prompt": "p", "tags": ["Old"]}])"),
                                 [](const QString &, const QString &) {});
        // Written after the old item is in place and before the load, which reads the file anew.
        assets.write(QStringLiteral("rensko_ar.json"), readTestFile(QStringLiteral(TOLVIK_TEST_DATA "/library/load/") + fixture + QStringLiteral(".json")));

        const QString result = load(library, *scope);
        if (failure.isEmpty())
            QVERIFY2(result.isEmpty(), qPrintable(result));
        else
            QVERIFY2(result.startsWith(failure) || result.contains(failure), qPrintable(result));
        // A document that does not decode as a JSON array leaves the earlier items in place.
        QCOMPARE(library.items()->size(), items < 0 ? 1 : items);
        // A count of one could also come from a new document, so the label confirms that it is the
        // old item.
        if (items < 0)
            QCOMPARE(library.items()->first().act, QStringLiteral("old"));
        // Both values are checked in every row, because a failed load must not store one of them
        // without the other.
        QCOMPARE(scope->appStorg().getApiKey(), apiKey.isEmpty() ? before : apiKey);
        QCOMPARE(scope->appStorg().getUrlPrivate(), source.isEmpty() ? beforeSource : source);
    }

    void storedKeyReachesTheCredentialStore()
    {
        LibraryTestScope scope(demoLibrarySettings());
        scope.fakes.connectivity->online = false;
        assets.write(QStringLiteral("rensko_ar.json"), readTestFile(QStringLiteral(TOLVIK_TEST_DATA "/library/load/good.json")));
        QCOMPARE(load(scope->libraryRensko(), *scope), QString());
        // The key may reach the credential store after the load has returned, so the read is
        // repeated until it appears.
        QTRY_COMPARE(QCoro::waitFor(scope.credentials.read(QStringLiteral("apiKey"))), std::optional<QString>(demoApiKey));
        // The settings file on disk must not hold the key in plain text; that is what the
        // credential store is for.
        QVERIFY(!readTestFile(scope.dir.filePath(QStringLiteral("appConfig.json"))).contains(demoApiKey.toUtf8()));
    }

    void wrongCipherConfigurationFailsTheLoadClearly_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("iv");
        QTest::addColumn<QString>("failure");
        QTest::newRow("no key configured") << "" << "tolvik-demo-iv16" << "libraryCipherKey must be exactly 32 ASCII characters";
        QTest::newRow("IV too short") << "tolvik-demo-library-cipher-key32" << "short" << "libraryCipherIv must be exactly 16 ASCII characters";
        // This key has the right length, so the settings pass and the error appears when the
        // document's key is deciphered.
        QTest::newRow("another key") << "another-library-cipher-key-of-32" << "tolvik-demo-iv16" << "bad padding";
    }

    void wrongCipherConfigurationFailsTheLoadClearly()
    {
        QFETCH(QString, key);
        QFETCH(QString, iv);
        QFETCH(QString, failure);
        AppSettings settings = demoLibrarySettings();
        // The settings must be complete before the scope is built from them.
        settings.libraryCipherKey = key;
        settings.libraryCipherIv = iv;
        LibraryTestScope scope(settings);
        scope.fakes.connectivity->online = false;
        scope->appStorg().setApiKey(before);
        // The document itself is sound, so a failure can come from the cipher settings alone.
        assets.write(QStringLiteral("rensko_ar.json"), readTestFile(QStringLiteral(TOLVIK_TEST_DATA "/library/load/good.json")));
        const QString result = load(scope->libraryRensko(), *scope);
        QVERIFY2(result.contains(failure), qPrintable(result));
        QCOMPARE(scope->appStorg().getApiKey(), before);
        // No source was set beforehand in this test, so it must still be empty: a key that does
        // not decipher also holds back the address beside it.
        QCOMPARE(scope->appStorg().getUrlPrivate(), QString());
    }
};

// A core application is enough here: the loads and the credential store need an event loop but no
// display.
QTEST_GUILESS_MAIN(TestLibraryLoad)
#include "tst_library_load.moc"
