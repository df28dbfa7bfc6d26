/*
 * Writes small configuration texts to a temporary folder, loads them with AppSettings::load and
 * compares the resulting fields. The table-driven cases put one line under test into an otherwise
 * good file and also check a value that follows it, which shows that reading went on past that
 * line. Where a warning is expected, it is announced before the load, because QtTest has to know
 * the message before it is printed and fails the case if it does not come.
 */
#include "config/settings/app_settings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestAppSettings : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    // Replaces the same file on each call, so a load sees only the text of its own row. A failed
    // write ends the run with qFatal, since QVERIFY returns without a value and cannot be used in
    // a function that returns a QString.
    QString write(const QByteArray &text)
    {
        const QString path = dir.filePath(QStringLiteral("tolvik.conf"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
            qFatal("cannot write the configuration fixture");
        return path;
    }

private slots:
    void valuesReadBackExactly_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("expected");
        // QSettings would split an unquoted value at its comma into a list; here the text must
        // stay one string.
        QTest::newRow("comma") << QByteArray("name=Quorvane Technology, Inc.") << QStringLiteral("Quorvane Technology, Inc.");
        // A semicolon with no blank before it belongs to the value. The trailing comment rows
        // below have a space or a tab before it, and there the value ends ahead of that blank.
        QTest::newRow("semicolon inside") << QByteArray("name=a;b") << QStringLiteral("a;b");
        QTest::newRow("equals sign") << QByteArray("name=a=b==") << QStringLiteral("a=b==");
        QTest::newRow("quotes inside") << QByteArray("name=The \"Best\" Studio") << QStringLiteral("The \"Best\" Studio");
        // The file holds single backslashes here. Outside quotes they are ordinary characters, so
        // neither \t nor \x41 is turned into something else.
        QTest::newRow("backslash") << QByteArray("name=C:\\tools\\x41") << QStringLiteral("C:\\tools\\x41");
        QTest::newRow("at sign first") << QByteArray("name=@ByteArray(x)") << QStringLiteral("@ByteArray(x)");
        QTest::newRow("non-ASCII") << QByteArray("name=Stüdyo Ɛte مرحبا") << QStringLiteral("Stüdyo Ɛte مرحبا");
        QTest::newRow("hash inside") << QByteArray("name=a#b") << QStringLiteral("a#b");
        QTest::newRow("trailing comment") << QByteArray("name=Example Studio   ; the maker") << QStringLiteral("Example Studio");
        QTest::newRow("tab before comment") << QByteArray("name=Example\t; the maker") << QStringLiteral("Example");
        // Between quotes a blank followed by a semicolon is still part of the value; the comment
        // starts only after the closing quote.
        QTest::newRow("quoted with comma and comment")
            << QByteArray("name=\"Quorvane, Inc. ; Ltd\"  ; the maker") << QStringLiteral("Quorvane, Inc. ; Ltd");
        QTest::newRow("quoted blanks kept") << QByteArray("name=\"  padded  \"") << QStringLiteral("  padded  ");
        // Quotes switch escapes on: a backslash before a quote gives the quote, and two
        // backslashes give one.
        QTest::newRow("quoted escapes") << QByteArray("name=\"say \\\"hi\\\" \\\\ bye\"") << QStringLiteral("say \"hi\" \\ bye");
        // QString compares null and empty as equal, so these three rows ask only for no text, not
        // for a null string.
        QTest::newRow("empty") << QByteArray("name=") << QString();
        QTest::newRow("empty with comment") << QByteArray("name=      ; none yet") << QString();
        QTest::newRow("quoted empty") << QByteArray("name=\"\"") << QString();
        // The test adds the \n itself, so this row's line ends in \r\n and the \r must not reach
        // the value.
        QTest::newRow("CRLF line end") << QByteArray("name=Studio, Inc.\r") << QStringLiteral("Studio, Inc.");
    }
    void valuesReadBackExactly()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, expected);
        // Comment lines with both signs come before the section, and webAddress comes after the
        // tested line to show that the line did not disturb the next key.
        const AppSettings s = AppSettings::load(write("; a comment line\n# another\n[maker]\n" + line + "\nwebAddress=https://example.com\n"));
        QCOMPARE(s.makerName, expected);
        QCOMPARE(s.makerWebAddress, QStringLiteral("https://example.com"));
    }

    void cipherSettingsWithSpecialCharacters()
    {
        // In the file the key has one plain quote and one backslash, which makes 32 characters.
        // The second value needs its quotes, because its blank and semicolon would otherwise start
        // a comment.
        const AppSettings s = AppSettings::load(write("[secrets]\nlibraryCipherKey=ab,d;fgh=jkl\"nop\\rstuvwxyz012345\n"
                                                      "libraryCipherIv=\"0123456789ab ;,\"\n"));
        QCOMPARE(s.libraryCipherKey, QStringLiteral("ab,d;fgh=jkl\"nop\\rstuvwxyz012345"));
        QCOMPARE(s.libraryCipherKey.size(), 32);
        QCOMPARE(s.libraryCipherIv, QStringLiteral("0123456789ab ;,"));
    }

    // A broken line is reported and keeps the built-in value; the other lines still count.
    void malformedLinesKeepTheDefaults_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("warning");
        QTest::newRow("unclosed quote") << QByteArray("chat=\"gpt-4") << QStringLiteral("line 2: models/chat: the closing quote is missing");
        QTest::newRow("text after quote") << QByteArray("chat=\"gpt-4\" mini")
                                          << QStringLiteral("line 2: models/chat: only a comment may follow the closing quote");
        QTest::newRow("no equals sign") << QByteArray("chat gpt-4") << QStringLiteral("line 2: a line must be [section], key=value or a comment");
        // The byte 0xFF cannot occur in UTF-8 text.
        QTest::newRow("not UTF-8") << QByteArray("chat=gpt-\xff") << QStringLiteral("line 2: not UTF-8 text");
    }
    void malformedLinesKeepTheDefaults()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, warning);
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("configuration: ") + warning + QStringLiteral(" - ignored")));
        const AppSettings s = AppSettings::load(write("[models]\n" + line + "\ntranscription=whisper-2\n"));
        QCOMPARE(s.chatModel, QStringLiteral("gpt-3.5-turbo"));
        QCOMPARE(s.transcriptionModel, QStringLiteral("whisper-2"));
    }

    // Secrets that go into request headers must not carry line breaks or other control characters.
    void secretsWithControlCharactersAreLeftOut_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::newRow("chatbaseApiKey") << QByteArray("chatbaseApiKey");
        QTest::newRow("chatbaseChatbotId") << QByteArray("chatbaseChatbotId");
        QTest::newRow("speechGenToken") << QByteArray("speechGenToken");
    }
    void secretsWithControlCharactersAreLeftOut()
    {
        QFETCH(QByteArray, key);
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("configuration: secrets/%1 holds control characters"
                                                                     " and cannot be sent - left out").arg(QString::fromLatin1(key))));
        // The hex escape ends at the X, which is not a hex digit, so the value contains the single
        // control byte 0x01.
        const AppSettings s = AppSettings::load(write("[secrets]\n" + key + "=abc\x01X-Injected: yes\nspeechGenEmail=a@b.c\n"));
        // Each row writes just one of these three keys. The other two are empty because the file
        // does not set them, so the same checks serve all rows.
        QVERIFY(s.chatbaseApiKey.isEmpty());
        QVERIFY(s.chatbaseChatbotId.isEmpty());
        QVERIFY(s.speechGenToken.isEmpty());
        QCOMPARE(s.speechGenEmail, QStringLiteral("a@b.c"));
    }

    void missingFileGivesTheDefaults()
    {
        const AppSettings s = AppSettings::load(dir.filePath(QStringLiteral("none.conf")));
        QCOMPARE(s.openAiBaseUrl, QStringLiteral("https://api.openai.com"));
        QCOMPARE(s.chatModel, QStringLiteral("gpt-3.5-turbo"));
    }
};

QTEST_GUILESS_MAIN(TestAppSettings)
#include "tst_app_settings.moc"
