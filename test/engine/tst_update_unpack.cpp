/*
 * Builds small zip archives, unpacks them into output folders below one temporary root, and
 * compares both the returned UnpackResult and the files on disk with what is expected. Data tables
 * carry the cases for names, types, modes, sizes and limits, while single tests cover existing
 * files, links, announcements and stopping. The archive and output paths share one counter, so
 * tests can use the same root without meeting each other's files. Expected paths are the output
 * folder plus the entry's cleaned name, in archive order.
 */
#include "core/update/archive_unpacker.h"
#include "support/update_test_support.h"

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

namespace {

// The path is relative to the output folder, with forward slashes. The order in a list matters,
// because result.written is compared with it element by element.
struct ExpectedFile {
    QString path;
    QByteArray content;
    int mode;
};

constexpr int plain = 0644;
constexpr int executable = 0755;

// The whole mode, setuid and setgid bits included.
int modeOf(const QString &path)
{
    // lstat looks at a link itself, so a link left in place of a file cannot pass with its
    // target's mode. A path that cannot be read gives -1, which equals no expected mode.
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// Every path under `folder` (links included, not followed), with its kind.
QStringList snapshot(const QString &folder, const QString &leaveOut = {})
{
    QStringList found;
    // QDir::System is needed to list pipes, sockets, devices and broken links, which would
    // otherwise go unnoticed.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The added slash keeps a folder such as out-1 from also hiding out-10.
        if (!leaveOut.isEmpty() && (path == leaveOut || path.startsWith(leaveOut + QLatin1Char('/'))))
            continue;
        const QFileInfo info(path);
        // The link test comes first because isDir() follows links and would call a link to a
        // folder "dir". A pipe or device is reported as "file".
        const char *kind = info.isSymLink() ? "link" : info.isDir() ? "dir" : "file";
        found << QDir(folder).relativeFilePath(path) + QLatin1Char(' ') + QLatin1String(kind);
    }
    // The iterator promises no order, so two snapshots are comparable only once sorted.
    found.sort();
    return found;
}

// A file that cannot be opened reads the same as an empty one; the mode check tells a missing file
// apart.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// These let QtTest hold the types in table columns. They stand before the class because its inline
// functions already use them in addColumn and QFETCH.
Q_DECLARE_METATYPE(QList<ZipEntrySpec>)
Q_DECLARE_METATYPE(QList<ExpectedFile>)
Q_DECLARE_METATYPE(UnpackLimits)

class TestUpdateUnpack : public QObject {
    Q_OBJECT
    QTemporaryDir root;
    // Raised for archives and output folders alike: a test that first writes archive-1.zip then
    // gets out-2/updateFile.
    int folders = 0;

    QString writeArchive(const QByteArray &bytes)
    {
        const QString path = root.filePath(QStringLiteral("archive-%1.zip").arg(++folders));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return {};
        return path;
    }
    // Gives a path only. Tests that need something in the folder beforehand create it themselves.
    QString newOutputFolder() { return root.filePath(QStringLiteral("out-%1/updateFile").arg(++folders)); }

private slots:
    void unpacksOnlyWhatIsSafe_data()
    {
        QTest::addColumn<QList<ZipEntrySpec>>("entries");
        QTest::addColumn<QList<ExpectedFile>>("expected");

        // An entry is name, content, Unix mode with its file type bits, and declared size. 0100755
        // is a regular file (0100000) with mode 0755.
        QTest::newRow("plain and executable files")
            << QList<ZipEntrySpec>{{"a.txt", "A", 0100644}, {"bin/run", "#!/bin/sh\n", 0100755}}
            << QList<ExpectedFile>{{"a.txt", "A", plain}, {"bin/run", "#!/bin/sh\n", executable}};
        // The second name goes one level down and two up, so looking for a leading ".." would not
        // be enough. ok.txt shows that a skipped entry does not end the unpacking.
        QTest::newRow("names that climb out")
            << QList<ZipEntrySpec>{{"../evil.txt", "x"}, {"a/../../evil2.txt", "x"}, {"ok.txt", "ok"}}
            << QList<ExpectedFile>{{"ok.txt", "ok", plain}};
        // Names are judged by where they lead: a/../inside.txt becomes inside.txt and is reported
        // under that cleaned path.
        QTest::newRow("dot-dot that stays inside")
            << QList<ZipEntrySpec>{{"a/../inside.txt", "in"}, {"./b/./c.txt", "c"}}
            << QList<ExpectedFile>{{"inside.txt", "in", plain}, {"b/c.txt", "c", plain}};
        // The first name points into the temporary root, so a write there would show in the
        // snapshot of the surroundings. Drive letters are refused with and without a slash after
        // the colon.
        QTest::newRow("absolute names")
            << QList<ZipEntrySpec>{{root.filePath(QStringLiteral("abs-evil.txt")), "x"}, {"C:/evil.txt", "x"},
                                   {"c:evil.txt", "x"}}
            << QList<ExpectedFile>{};
        QTest::newRow("backslashes")
            << QList<ZipEntrySpec>{{"..\\evil.txt", "x"}, {"sub\\x.txt", "x"}} << QList<ExpectedFile>{};
        // The link entry is not created, so "link" becomes an ordinary folder made for
        // link/evil.txt, and that file stays inside the output folder.
        QTest::newRow("symbolic link, then a write through it")
            << QList<ZipEntrySpec>{{"link", "..", 0120777}, {"link/evil.txt", "x"}, {"abs", "/", 0120777}}
            << QList<ExpectedFile>{{"link/evil.txt", "x", plain}};
        QTest::newRow("devices, pipes and sockets")
            << QList<ZipEntrySpec>{{"char", "", 0020644}, {"block", "", 0060644}, {"fifo", "", 0010644},
                                   {"socket", "", 0140644}}
            << QList<ExpectedFile>{};
        // Only whether a file is executable survives from the archive: 0104755 loses its setuid
        // bit and becomes 0755, while 0100600 widens to 0644. Mode 0 carries no file type and is
        // taken as a plain file.
        QTest::newRow("modes set by us")
            << QList<ZipEntrySpec>{{"setuid", "s", 0104755}, {"setgid", "g", 0102755}, {"world", "w", 0100777},
                                   {"shared", "h", 0100666}, {"private", "p", 0100600}, {"nomode", "n", 0}}
            << QList<ExpectedFile>{{"setuid", "s", executable}, {"setgid", "g", executable},
                                   {"world", "w", executable}, {"shared", "h", plain}, {"private", "p", plain},
                                   {"nomode", "n", plain}};
        // The entry "odd" is a directory by its mode alone, without a trailing slash, and must not
        // turn into an empty file. The folder dir exists only because dir/f.txt needs it.
        QTest::newRow("directory entries skipped")
            << QList<ZipEntrySpec>{{"dir/", "", 0040755}, {"dir/f.txt", "f"}, {"odd", "", 0040755}}
            << QList<ExpectedFile>{{"dir/f.txt", "f", plain}};
        // big.bin holds 1000 bytes but declares 10, so it is dropped whole rather than cut at 10.
        // exact.bin sits right on its declared size and passes.
        QTest::newRow("entry larger than it declares")
            << QList<ZipEntrySpec>{{"big.bin", QByteArray(1000, 'b'), 0100644, 10},
                                   {"exact.bin", QByteArray(100, 'e'), 0100644, 100}}
            << QList<ExpectedFile>{{"exact.bin", QByteArray(100, 'e'), plain}};
        QTest::newRow("entry smaller than it declares")
            << QList<ZipEntrySpec>{{"short.bin", QByteArray(10, 's'), 0100644, 1000}} << QList<ExpectedFile>{};
        // Two entries give one path in result.written, not two.
        QTest::newRow("duplicate names: the last wins")
            << QList<ZipEntrySpec>{{"dup.txt", "first"}, {"dup.txt", "second"}}
            << QList<ExpectedFile>{{"dup.txt", "second", plain}};
    }

    void unpacksOnlyWhatIsSafe()
    {
        QFETCH(QList<ZipEntrySpec>, entries);
        QFETCH(QList<ExpectedFile>, expected);
        const QString archive = writeArchive(buildZip(entries));
        QVERIFY(!archive.isEmpty());
        const QString out = newOutputFolder();
        // Taken after the archive is written, so the archive is in both snapshots. The parent of
        // the output folder is left out because unpacking creates it.
        const QStringList outsideBefore = snapshot(root.path(), QFileInfo(out).path());

        const UnpackResult result = unpackArchive(archive, out);

        QVERIFY(result.opened);
        QCOMPARE(snapshot(root.path(), QFileInfo(out).path()), outsideBefore);
        QStringList expectedFiles;
        for (const ExpectedFile &file : expected) {
            expectedFiles << out + QLatin1Char('/') + file.path;
            QCOMPARE(fileBytes(out + QLatin1Char('/') + file.path), file.content);
            QCOMPARE(modeOf(out + QLatin1Char('/') + file.path), file.mode);
        }
        QCOMPARE(result.written, expectedFiles);
        // Finds files on disk that the result does not mention, such as leftovers of a dropped
        // entry. Folders may be there unlisted. chopped(5) removes " file" to get the path back.
        for (const QString &entry : snapshot(out)) {
            QVERIFY2(!entry.endsWith(QLatin1String(" link")), qPrintable(entry));
            if (entry.endsWith(QLatin1String(" file")))
                QVERIFY2(expectedFiles.contains(out + QLatin1Char('/') + entry.chopped(5)), qPrintable(entry));
        }
    }

    // What is already in the folder is replaced, and links planted there lead nowhere.
    void replacesExistingFilesAndLinks()
    {
        const QString out = newOutputFolder();
        const QString outside = root.filePath(QStringLiteral("outside-%1").arg(folders));
        QVERIFY(QDir().mkpath(out) && QDir().mkpath(outside + QStringLiteral("/dir")));
        QFile old(out + QStringLiteral("/existing.txt"));
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
        old.close();
        QFile target(outside + QStringLiteral("/target.txt"));
        QVERIFY(target.open(QIODevice::WriteOnly) && target.write("keep") == 4);
        target.close();
        // The two links are treated differently: one standing where a file goes is replaced by a
        // regular file, one standing where a folder is needed makes the entry fail.
        QVERIFY(QFile::link(outside + QStringLiteral("/target.txt"), out + QStringLiteral("/planted")));
        QVERIFY(QFile::link(outside + QStringLiteral("/dir"), out + QStringLiteral("/plantedDir")));

        const QString archive = writeArchive(buildZip(
            {{"existing.txt", "new"}, {"planted", "replaced"}, {"plantedDir/evil.txt", "x"}}));
        const UnpackResult result = unpackArchive(archive, out);

        QVERIFY(result.opened);
        QCOMPARE(fileBytes(out + QStringLiteral("/existing.txt")), QByteArray("new"));
        QVERIFY(!QFileInfo(out + QStringLiteral("/planted")).isSymLink());
        QCOMPARE(fileBytes(out + QStringLiteral("/planted")), QByteArray("replaced"));
        QCOMPARE(fileBytes(outside + QStringLiteral("/target.txt")), QByteArray("keep"));
        QVERIFY(!QFile::exists(outside + QStringLiteral("/dir/evil.txt")));
        // The one skipped entry is plantedDir/evil.txt; the other two were written.
        QCOMPARE(result.skipped.size(), 1);
    }

    void announcesEachFileBeforeWritingIt()
    {
        const QString out = newOutputFolder();
        const QString archive = writeArchive(buildZip({{"one.txt", "1"}, {"../no.txt", "x"}, {"sub/two.tar.gz", "2"}}));
        QStringList announced;
        unpackArchive(archive, out, [&announced](const QString &path) {
            // A call that came after the file was created would add " exists" and break the
            // comparison. The skipped ../no.txt must not be announced at all.
            announced << path + (QFile::exists(path) ? QStringLiteral(" exists") : QString());
        });
        QCOMPARE(announced, (QStringList{out + QStringLiteral("/one.txt"), out + QStringLiteral("/sub/two.tar.gz")}));
    }

    // What an archive may unpack to grows with it, between a floor and a ceiling.
    void budgetFollowsTheArchive_data()
    {
        QTest::addColumn<qint64>("archiveSize");
        QTest::addColumn<qint64>("budget");
        // The rows lean on the default limits: 4 MiB times 20 is 80 MiB and must not pass the
        // floor, 2000 MiB must lie between floor and ceiling, and 6000 MiB must reach the ceiling.
        const UnpackLimits limits;
        QTest::newRow("small archive gets the floor") << qint64(4 << 20) << limits.floorBytes;
        QTest::newRow("twenty times the archive") << qint64(100 << 20) << qint64(2000) * (1 << 20);
        QTest::newRow("twenty times would pass the ceiling") << qint64(300 << 20) << limits.ceilingBytes;
        // The cast comes before the shift because 1 << 40 does not fit an int.
        QTest::newRow("never past the ceiling") << (qint64(1) << 40) << limits.ceilingBytes;
    }

    void budgetFollowsTheArchive()
    {
        QFETCH(qint64, archiveSize);
        QFETCH(qint64, budget);
        QCOMPARE(UnpackLimits().budgetFor(archiveSize), budget);
    }

    // An archive over a limit is refused whole: nothing is written, nothing already there is touched.
    void refusesArchivesOverTheLimits_data()
    {
        QTest::addColumn<QList<ZipEntrySpec>>("entries");
        QTest::addColumn<UnpackLimits>("limits");
        UnpackLimits small;
        // With floor and ceiling equal, the budget is 1 MiB whatever the size of the archive.
        small.floorBytes = small.ceilingBytes = 1 << 20;
        UnpackLimits fewEntries;
        fewEntries.maxEntries = 3;
        // first.txt fits on its own and comes first, so it would be written if the budget were
        // checked only as it runs out.
        QTest::newRow("unpacks to more than the budget")
            << QList<ZipEntrySpec>{{"first.txt", "1"}, {"zeros.bin", QByteArray((1 << 20) + 1, '\0')}} << small;
        // Each file has 614400 bytes and fits; together they make 1228800 against a budget of
        // 1048576.
        QTest::newRow("many entries together over the budget")
            << QList<ZipEntrySpec>{{"a.bin", QByteArray(600 << 10, 'a')}, {"b.bin", QByteArray(600 << 10, 'b')}} << small;
        // One byte of content declares 4 GiB, so the declared size alone has to bring the refusal.
        QTest::newRow("a size that lies") << QList<ZipEntrySpec>{{"liar.bin", "x", 0100644, qint64(4) << 30}} << UnpackLimits();
        QTest::newRow("more entries than allowed")
            << QList<ZipEntrySpec>{{"1", "1"}, {"2", "2"}, {"3", "3"}, {"4", "4"}} << fewEntries;
    }

    void refusesArchivesOverTheLimits()
    {
        QFETCH(QList<ZipEntrySpec>, entries);
        QFETCH(UnpackLimits, limits);
        const QString archive = writeArchive(buildZip(entries));
        const QString out = newOutputFolder();
        // The file planted here shares its name with an entry of the first row, so an early write
        // would change its content.
        QVERIFY(QDir().mkpath(out));
        QFile kept(out + QStringLiteral("/first.txt"));
        QVERIFY(kept.open(QIODevice::WriteOnly) && kept.write("kept") == 4);
        kept.close();

        const UnpackResult result = unpackArchive(archive, out, {}, limits);
        // A refused archive still counts as opened, which sets it apart from a file that is no
        // zip.
        QVERIFY(result.opened);
        QVERIFY(!result.refused.isEmpty());
        QVERIFY(result.written.isEmpty());
        QCOMPARE(snapshot(out), QStringList{QStringLiteral("first.txt file")});
        QCOMPARE(fileBytes(kept.fileName()), QByteArray("kept"));
    }

    // The budget is inclusive: exactly 1048576 bytes pass, while the table above refuses one entry
    // with a single byte more.
    void justWithinTheBudgetIsUnpacked()
    {
        UnpackLimits small;
        small.floorBytes = small.ceilingBytes = 1 << 20;
        const QString archive = writeArchive(buildZip({{"zeros.bin", QByteArray(1 << 20, '\0')}}));
        const QString out = newOutputFolder();
        const UnpackResult result = unpackArchive(archive, out, {}, small);
        QVERIFY(result.refused.isEmpty());
        QCOMPARE(result.written, QStringList{out + QStringLiteral("/zeros.bin")});
    }

    // The unpack folder itself may not be a link: every file would land where it points.
    void refusesAFolderThatIsALink()
    {
        const QString out = newOutputFolder();
        const QString elsewhere = root.filePath(QStringLiteral("elsewhere-%1").arg(folders));
        // Only the parent of the output folder is created, leaving its own name free for the link.
        QVERIFY(QDir().mkpath(elsewhere) && QDir().mkpath(QFileInfo(out).path()));
        QVERIFY(QFile::link(elsewhere, out));
        const UnpackResult result = unpackArchive(writeArchive(buildZip({{"a.txt", "A"}})), out);
        QVERIFY(!result.refused.isEmpty());
        QVERIFY(result.written.isEmpty());
        QVERIFY(QDir(elsewhere).isEmpty());
    }

    // A stop asked for from elsewhere ends the work without leaving a half-written file.
    void stopsWhenAsked()
    {
        const QString archive = writeArchive(buildZip({{"a.txt", "A"}, {"b.txt", "B"}}));
        const QString out = newOutputFolder();
        std::atomic_bool stop = false;
        // The flag is set while a.txt is being announced, before it is written, so even the file
        // already under way must not appear.
        const UnpackResult result = unpackArchive(archive, out, [&stop](const QString &) { stop = true; }, {}, &stop);
        QVERIFY(result.written.isEmpty());
        QCOMPARE(snapshot(out), QStringList());
    }

    void refusesWhatIsNoArchive()
    {
        const QString out = newOutputFolder();
        const QString archive = writeArchive("this is not a zip archive");
        const UnpackResult result = unpackArchive(archive, out);
        QVERIFY(!result.opened);
        QVERIFY(result.written.isEmpty());
        // A missing file is reported the same way as one with the wrong content.
        QVERIFY(!unpackArchive(root.filePath(QStringLiteral("missing.zip")), out).opened);
    }

    void baseNameForTheStatusLine_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("one extension") << "/d/updateFile/setup.exe" << "setup";
        // Only the last extension goes. A leading dot does not start one, so .profile keeps its
        // name instead of becoming empty.
        QTest::newRow("two extensions") << "/d/updateFile/a/tolvik.tar.gz" << "tolvik.tar";
        QTest::newRow("none") << "/d/updateFile/README" << "README";
        QTest::newRow("hidden file") << "/d/updateFile/.profile" << ".profile";
    }

    void baseNameForTheStatusLine()
    {
        QFETCH(QString, path);
        QTEST(baseNameWithoutExtension(path), "name");
    }
};

QTEST_GUILESS_MAIN(TestUpdateUnpack)
#include "tst_update_unpack.moc"
