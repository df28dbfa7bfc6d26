/*
 * Runs the library tool as a separate process and judges it by its exit code, its output and the
 * bytes it leaves on disk. The seal command writes a new enciphered key into a document's header,
 * and the check command reports broken rules with their position. A temporary directory holds the
 * configurations, the key file and working copies, so the fixtures themselves are not written to.
 * initTestCase() must fill that directory first, which Qt Test ensures by calling it before the
 * other tests. Sealed headers are read back through LibraryRensko, which ties the tool's output to
 * what the app's own loader accepts.
 */
#include "build_paths.h"
#include "data/helper/libraries.h"
#include "test_paths.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// tolvik-library, run as people deploying a content server run it.
namespace {

// The macro is a string literal that the compiler joins to the suffix. The closing slash lets
// tests append a fixture name directly.
const QString testData = QStringLiteral(TOLVIK_TEST_DATA "/library/");

// Starts at -1, a value outside the codes 0, 1 and 2 that the tests expect from the tool.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// Blocks until the tool ends. A tool that cannot be started or runs longer than 30 seconds ends
// the whole test program, because no later test could give a meaningful result.
Run runTool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(TOLVIK_LIBRARY_TOOL), arguments);
    if (!process.waitForFinished(30000))
        qFatal("tolvik-library did not finish");
    // After a crash exitCode() has no valid meaning, so a crash is reported as -1 and cannot pass
    // for one of the expected codes.
    return Run{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
               QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

// A file that cannot be opened gives empty bytes, the same as an empty file; callers cannot tell
// the two apart from the result.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the whole content. The file is closed when the function returns, so a tool started
// afterwards sees the complete bytes.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// The key and source a document's header carries, read the way the app reads it.
std::pair<QString, QString> headerOf(const QString &path)
{
    // This key and IV must equal those written to demo.conf in initTestCase(): the tool enciphers
    // with one pair and this reader deciphers with the other. The key has 32 characters and the IV
    // 16.
    LibraryRensko library(QStringLiteral("tolvik-demo-library-cipher-key32"), QStringLiteral("tolvik-demo-iv16"));
    std::pair<QString, QString> header;
    // The loader hands key and source to the callback rather than returning them. If it is not
    // called, both strings stay empty and the comparison in the test fails.
    library.loadFromDocument(QString::fromUtf8(readAll(path)),
                             [&](const QString &key, const QString &source) { header = {key, source}; });
    return header;
}

} // namespace

class TestLibraryTool : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // Paths inside the temporary directory, filled in by initTestCase() and read by the later
    // tests.
    QString demoConfig;
    QString keyFile;
    // A distinctive text, so that sealThenCheck() can search the tool's output for it without
    // chance matches.
    const QString newKey = QStringLiteral("sk-deployment-key-4242");

    // Gives a test its own copy to let the tool change. The data rows of a test may reuse one
    // name, since an earlier copy is removed first.
    QString copyOf(const QString &source, const QString &name)
    {
        const QString target = dir.filePath(name);
        // Writing over an existing file would keep its permissions; removing it gives the new copy
        // default ones.
        QFile::remove(target);
        writeAll(target, readAll(source));
        return target;
    }

private slots:
    void initTestCase()
    {
        demoConfig = dir.filePath(QStringLiteral("demo.conf"));
        writeAll(demoConfig, "[secrets]\nlibraryCipherKey=tolvik-demo-library-cipher-key32\nlibraryCipherIv=tolvik-demo-iv16\n");
        // Differs from demo.conf in the cipher key alone, which is shorter than 32 characters, so
        // a refusal can be put down to the key's length.
        writeAll(dir.filePath(QStringLiteral("short.conf")), "[secrets]\nlibraryCipherKey=too-short\nlibraryCipherIv=tolvik-demo-iv16\n");
        keyFile = dir.filePath(QStringLiteral("model-key"));
        // Ends in a line break, as text editors leave it. The tests expect the sealed key to equal
        // newKey without that break, so the tool has to drop it.
        writeAll(keyFile, newKey.toUtf8() + "\n");
    }

    void bundledDocumentsPassTheCheck_data()
    {
        QTest::addColumn<QString>("document");
        for (const char *name : {"rensko_ar.json", "rensko.json", "rensko_tr.json", "rensko_tw.json"})
            QTest::newRow(name) << QStringLiteral(TOLVIK_SOURCE_ASSETS "/data/") + QLatin1String(name);
    }

    void bundledDocumentsPassTheCheck()
    {
        QFETCH(QString, document);
        // The configuration is passed so that the check also deciphers the header; the last
        // assertion below looks for the line that reports this.
        const Run run = runTool({QStringLiteral("check"), QStringLiteral("--config"), demoConfig, document});
        QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
        QVERIFY2(!run.out.contains(QLatin1String(": error: ")), qPrintable(run.out));
        QVERIFY(run.out.contains(QLatin1String("ok (the header deciphers)")));
    }

    void sealThenCheck()
    {
        const QString document = copyOf(testData + QStringLiteral("tree.json"), QStringLiteral("tree.json"));
        const QByteArray before = readAll(document);
        const Run sealed = runTool({QStringLiteral("seal"), QStringLiteral("--key-file"), keyFile, QStringLiteral("--config"),
                                    demoConfig, QStringLiteral("--source"), QStringLiteral("https://example.org/guide"), document});
        QVERIFY2(sealed.exitCode == 0, qPrintable(sealed.out + sealed.err));
        // The key is a secret, so neither output stream may repeat it, even on success.
        QVERIFY(!(sealed.out + sealed.err).contains(newKey));

        const Run checked = runTool({QStringLiteral("check"), QStringLiteral("--config"), demoConfig, document});
        QVERIFY2(checked.exitCode == 0, qPrintable(checked.out + checked.err));
        QCOMPARE(headerOf(document), std::make_pair(newKey, QStringLiteral("https://example.org/guide")));
        // Only the header changed: the items keep their bytes.
        const QByteArray after = readAll(document);
        // The new header may differ in length from the old one, so the start of the first item is
        // looked up separately in both versions. From there on the bytes must match.
        QCOMPARE(after.mid(after.indexOf("\n  {\"act\"")), before.mid(before.indexOf("\n  {\"act\"")));
    }

    void sealReplacesAHeaderAndKeepsItsSource()
    {
        const QString original = QStringLiteral(TOLVIK_SOURCE_ASSETS "/data/rensko_tr.json");
        const QString document = copyOf(original, QStringLiteral("rensko_tr.json"));
        // Sets mode 0640, which differs from the usual default, so that a seal which recreated the
        // file with default permissions would be noticed below.
        QFile::setPermissions(document, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
        const auto [oldKey, source] = headerOf(original);
        const Run sealed = runTool({QStringLiteral("seal"), QStringLiteral("--key-file"), keyFile, QStringLiteral("--config"),
                                    demoConfig, document});
        QVERIFY2(sealed.exitCode == 0, qPrintable(sealed.out + sealed.err));
        QCOMPARE(headerOf(document), std::make_pair(newKey, source));
        // On Unix, Qt also reports the rights of the current user. As the owner of the copy, that
        // user can read and write, hence the two extra flags.
        QCOMPARE(QFile::permissions(document), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                                   | QFileDevice::ReadUser | QFileDevice::WriteUser);
        const QStringList oldLines = QString::fromUtf8(readAll(original)).split(u'\n');
        const QStringList newLines = QString::fromUtf8(readAll(document)).split(u'\n');
        QCOMPARE(newLines.size(), oldLines.size());
        for (qsizetype i = 0; i < oldLines.size(); ++i) {
            // Lines holding a "key" entry are left out because sealing changes that value. The
            // equal line count checked before the loop keeps the index valid for both lists.
            if (!oldLines.at(i).contains(QLatin1String("\"key\":")))
                QCOMPARE(newLines.at(i), oldLines.at(i));
        }
    }

    void sealRefusesAndLeavesTheDocumentUntouched_data()
    {
        QTest::addColumn<QString>("fixture");
        // An option of the form --name=file replaces the value of an argument already in the
        // command; other entries are appended as they are.
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("reason");
        const QStringList withSource{QStringLiteral("--source"), QStringLiteral("https://example.org/")};
        QTest::newRow("broken item") << "load/item_enable_string.json" << withSource
                                     << "element 3 (\"A\"): error: \"enable\" must be a boolean, found a string";
        QTest::newRow("not JSON") << "load/not_json.json" << withSource << "the library document is not JSON";
        QTest::newRow("empty array") << "load/empty_array.json" << withSource << "the array must not be empty";
        QTest::newRow("header of the wrong kind") << "load/header_string.json" << withSource
                                                  << "the header must be an object or null, found a string";
        QTest::newRow("an item where the header belongs") << "tool/item_first.json" << withSource
                                                          << "element 0 looks like an item";
        QTest::newRow("no source to keep") << "load/only_null.json" << QStringList{} << "give one with --source";
        // The fixture is a plain good document here and in the next row, so the refusal must come
        // from the options.
        QTest::newRow("cipher key of the wrong length") << "load/good.json" << QStringList{QStringLiteral("--config=short.conf")}
                                                        << "libraryCipherKey must be exactly 32 ASCII characters";
        QTest::newRow("empty key file") << "load/good.json" << QStringList{QStringLiteral("--key-file=empty-key")}
                                        << "must hold the model API key as one line";
    }

    void sealRefusesAndLeavesTheDocumentUntouched()
    {
        QFETCH(QString, fixture);
        QFETCH(QStringList, options);
        QFETCH(QString, reason);
        // The key file holds one line break rather than zero bytes: there is a line, but no key in
        // it.
        writeAll(dir.filePath(QStringLiteral("empty-key")), "\n");
        const QString document = copyOf(testData + fixture, QStringLiteral("refused.json"));
        QStringList arguments{QStringLiteral("seal"), QStringLiteral("--key-file"), keyFile, QStringLiteral("--config"), demoConfig};
        for (const QString &option : options) {
            const QString name = option.section(u'=', 0, 0);
            const qsizetype at = arguments.indexOf(name);
            // Example: for --config=short.conf the name is found at index 3, so argument 4 becomes
            // the path of short.conf in the temporary directory. --source is not in the list and
            // has no '=', so it is appended, and its address follows in the next round.
            if (at >= 0 && option.contains(u'='))
                arguments[at + 1] = dir.filePath(option.section(u'=', 1));
            else
                arguments << option;
        }
        const Run run = runTool(arguments << document);
        QVERIFY(run.exitCode != 0);
        // A non-zero code alone could come from some other failure; the message proves that the
        // intended rule stopped the seal.
        QVERIFY2(run.err.contains(reason), qPrintable(run.err));
        QCOMPARE(readAll(document), readAll(testData + fixture));
        // A refused seal may not leave a working file beside the document. The pattern needs a dot
        // after the document's name, so the document itself does not match, and hidden files are
        // included.
        QVERIFY(QDir(dir.path()).entryList({QStringLiteral("refused.json.*")}, QDir::Files | QDir::Hidden).isEmpty());
    }

    void checkNamesPositionAndRule_data()
    {
        QTest::addColumn<QString>("fixture");
        // Whether the key deciphers can be judged only with the cipher key and IV, so the rows
        // about deciphering set this to true.
        QTest::addColumn<bool>("withConfig");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("lines");
        // Elements are counted from 0 with the header first, so the first item is element 1. The
        // label is shown where there is one: element 3 is a number and has none. Both faults of
        // element 1 are expected, so checking must go on after the first error.
        QTest::newRow("every broken rule of a document, each with its element")
            << "tool/many_errors.json" << false << 1
            << QStringList{"element 0 (header): error: \"key\" must be standard Base64 text",
                           "element 1 (\"One\"): error: \"tags\" must hold only strings, tag 1 is a number",
                           "element 1 (\"One\"): error: \"enable\" must be a boolean, found a string",
                           "element 3: error: an item must be an object, found a number"};
        QTest::newRow("item without its label") << "load/item_missing_act.json" << false << 1
                                                << QStringList{"element 1: error: \"act\" is missing"};
        QTest::newRow("enabled item without tags")
            << "load/enabled_without_tags.json" << false << 1
            << QStringList{"element 1 (\"A\"): error: an enabled item needs at least one tag"};
        QTest::newRow("JSON syntax, with line and column")
            << "load/not_json.json" << false << 1
            << QStringList{"document: error: the library document is not JSON: unterminated object at line 2, column 1"};
        QTest::newRow("not an array") << "load/not_array.json" << false << 1
                                      << QStringList{"document: error: the library document must be a JSON array"};
        QTest::newRow("header without source") << "load/header_without_source.json" << false << 1
                                               << QStringList{"element 0 (header): error: \"source\" is missing"};
        QTest::newRow("bad padding shows only with the configuration")
            << "load/bad_padding.json" << true << 1
            << QStringList{"element 0 (header): error: \"key\" does not decipher with the configured key and IV: "
                           "the cipher text has bad padding"};
        QTest::newRow("a key that deciphers to bytes that are not text")
            << "load/key_invalid_utf8.json" << true << 1
            << QStringList{"element 0 (header): error: \"key\" does not decipher with the configured key and IV: "
                           "the key deciphers to bytes that are not UTF-8 text"};
        QTest::newRow("a key that deciphers to text with a line break")
            << "load/key_with_line_break.json" << true << 1
            << QStringList{"element 0 (header): error: \"key\" does not decipher with the configured key and IV: "
                           "the key deciphers to text with control characters"};
        // Warnings do not change the exit code: four are expected here, and the tool still ends
        // with 0.
        QTest::newRow("warnings alone pass")
            << "tool/warnings_only.json" << false << 0
            << QStringList{"element 1 (\"Translate\"): warning: language field #Target Language=Klingon# presets \"Klingon\"",
                           "element 2 (\"Translate\"): warning: same folder and label as element 1",
                           "element 2 (\"Translate\"): warning: \"prompt\" has an odd number of '#'",
                           "element 3 (\"Spaced\"): warning: tag 0 (\"Work \") has blanks at its ends"};
    }

    void checkNamesPositionAndRule()
    {
        QFETCH(QString, fixture);
        QFETCH(bool, withConfig);
        QFETCH(int, exitCode);
        QFETCH(QStringList, lines);
        const QString document = testData + fixture;
        const Run run = runTool(withConfig ? QStringList{QStringLiteral("check"), QStringLiteral("--config"), demoConfig, document}
                                           : QStringList{QStringLiteral("check"), document});
        QCOMPARE(run.exitCode, exitCode);
        // Looks for each expected line on its own, so neither the order of the lines nor extra
        // output matters.
        for (const QString &line : lines)
            QVERIFY2(run.out.contains(document + QStringLiteral(": ") + line), qPrintable(run.out));
    }

    void checkFindsBytesThatAreNotUtf8()
    {
        const QString document = dir.filePath(QStringLiteral("latin1.json"));
        // The byte E9 is an accented e in Latin-1. In UTF-8 it would begin a three-byte character,
        // but the quote that follows cannot continue one.
        writeAll(document, "[null,\n {\"act\": \"caf\xe9\", \"cmd\": \"c\", \"enable\": true, \"prompt\": \"p\", \"tags\": [\"A\"]}]");
        const Run run = runTool({QStringLiteral("check"), document});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.out.contains(QStringLiteral(": line 2, column 14 (byte 20): error: the document must be UTF-8 text")), qPrintable(run.out));
    }

    void usageErrors()
    {
        // Code 2 stands for a command that cannot be carried out as given, apart from code 1,
        // which check returns for a faulty document. The cases are no command, seal without a key
        // file, a configuration that does not exist, an option without its value and an unknown
        // option.
        QCOMPARE(runTool({}).exitCode, 2);
        QCOMPARE(runTool({QStringLiteral("seal"), QStringLiteral("--config"), demoConfig, QStringLiteral("doc.json")}).exitCode, 2);
        QCOMPARE(runTool({QStringLiteral("check"), QStringLiteral("--config"), dir.filePath(QStringLiteral("none.conf")),
                          testData + QStringLiteral("load/good.json")}).exitCode, 2);
        // Options the parser itself refuses are usage errors too.
        QCOMPARE(runTool({QStringLiteral("check"), QStringLiteral("--config")}).exitCode, 2);
        QCOMPARE(runTool({QStringLiteral("check"), QStringLiteral("--colour"), testData + QStringLiteral("load/good.json")}).exitCode, 2);
    }
};

QTEST_GUILESS_MAIN(TestLibraryTool)
#include "tst_library_tool.moc"
