/*
 * Exercises the stored chat history end to end: changes go in through HistoryDatabase::apply and
 * come back through loadByUid, list, search and snippets, with text helpers, Markdown export and
 * schema migrations checked beside them. Most tests build a change with conversation(), apply it
 * to a database at path() and compare what is read back. The file is shared by name between tests,
 * so init() empties the folder before each one. Tests of older layouts first write a file with
 * only the leading migrations and raw SQL, then let HistoryDatabase::open bring it up to date.
 * Some checks go below the database to the file's raw bytes, permissions and copies.
 */
#include "data/history/history_database.h"
#include "data/history/history_export.h"
#include "data/history/history_schema.h"
#include "data/history/history_text.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <sqlite3.h>

namespace {

// Builds a change that adds messages to both lists: shown is what the user sees, sent is the
// separate list of role and text entries. The kept counts stay at their defaults, so a test that
// continues or cuts an existing conversation must set shownKept and sentKept itself before calling
// apply.
HistoryChange conversation(const QString &uid, QList<StoredMessage> shown, QList<StoredEntry> sent = {},
                           HistoryAssistant assistant = HistoryAssistant::smart)
{
    HistoryChange change;
    change.uid = uid;
    change.assistant = assistant;
    change.language = QStringLiteral("en");
    // Must run before the moves below, since it reads the first message out of shown. A change
    // without messages gets an empty title.
    change.title = shown.isEmpty() ? QString() : HistoryText::title(shown.first().content);
    change.at = QDateTime::currentMSecsSinceEpoch();
    change.shownAdded = std::move(shown);
    change.sentAdded = std::move(sent);
    return change;
}

// Reads the file as raw bytes, past SQLite. A file that is absent or can't be opened gives an
// empty array, so a "does not contain" check also passes when there is no such file.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Holds one temporary folder for the whole run; the tests depend on init() rather than on a new
// folder for their clean start.
class TestHistoryDatabase : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("conversations.sqlite")); }

private slots:
    // Removes the database together with whatever lies beside it, such as a -wal file, a copy made
    // before a migration or a damaged file set aside. A leftover copy would make the checks for
    // ".before-v" files pass or fail because of an earlier test.
    void init()
    {
        for (const QString &name : QDir(dir.path()).entryList(QDir::Files))
            QFile::remove(dir.filePath(name));
    }

    // Each row pairs typed text with the full-text query expected from it: words are quoted one by
    // one, so all of them are required, and the last gets a star so that it matches as a prefix
    // while the user is still typing.
    void normalizesArabicAndQuotesQueries_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("query");
        QTest::newRow("plain") << "hello world" << "\"hello\" \"world\"*";
        // A quote inside a word is doubled within the quoted word: "hi with its leading quote
        // becomes three quotes, hi, one quote, then the star.
        QTest::newRow("quote") << "say \"hi" << "\"say\" \"\"\"hi\"*";
        QTest::newRow("star") << "a*" << "\"a*\"*";
        // OR is quoted and so loses its meaning as an operator, the lone minus is dropped, and the
        // parenthesis stays as text inside its quotes.
        QTest::newRow("operators") << "x OR y - (z" << "\"x\" \"OR\" \"y\" \"(z\"*";
        // Vowel marks and the stretching character are removed and alef with hamza becomes plain
        // alef, so the query has the same form however the word was typed.
        QTest::newRow("arabic marks") << QString::fromUtf8("مَرْحَبًا أهلـــا") << QString::fromUtf8("\"مرحبا\" \"اهلا\"*");
        // Blank input gives an empty query, not a lone star or an empty pair of quotes.
        QTest::newRow("blank") << "   " << "";
    }
    void normalizesArabicAndQuotesQueries()
    {
        QFETCH(QString, typed);
        QFETCH(QString, query);
        QCOMPARE(HistoryText::ftsQuery(typed), query);
    }

    // Rows give a stored message, what is typed, and whether it must be found. Many of the typed
    // texts hold characters or words that the query language would treat as syntax if they were
    // passed on unquoted.
    void searchFindsEveryLanguageAndIsNeverBrokenByTheQuery_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("found");
        QTest::newRow("arabic without marks finds marked") << QString::fromUtf8("قال مَرْحَبًا بكم") << QString::fromUtf8("مرحبا") << true;
        QTest::newRow("arabic with marks finds plain") << QString::fromUtf8("قال مرحبا بكم") << QString::fromUtf8("مَرْحَبًا") << true;
        QTest::newRow("hamza alef folds") << QString::fromUtf8("هذا أحمد") << QString::fromUtf8("احمد") << true;
        QTest::newRow("turkish diacritics") << QString::fromUtf8("Türkçe öğreniyorum") << "turkce" << true;
        QTest::newRow("twi case") << QString::fromUtf8("Ɛte sɛn?") << QString::fromUtf8("ɛte") << true;
        QTest::newRow("prefix while typing") << "photosynthesis explained" << "photosyn" << true;
        QTest::newRow("all words needed") << "apples and pears" << "apples plums" << false;
        QTest::newRow("quote") << "she said \"hi\"" << "\"hi" << true;
        // Punctuation with no word in it finds nothing; it neither raises an error nor matches
        // everything.
        QTest::newRow("star alone") << "stars" << "*" << false;
        QTest::newRow("minus") << "well-known fact" << "-known" << true;
        QTest::newRow("OR is a word") << "this OR that" << "OR" << true;
        // NOT is searched for as an ordinary required word, and the stored text lacks it, so there
        // is no hit. As an operator with nothing after it, it would be a syntax error.
        QTest::newRow("NOT is a word") << "apples" << "apples NOT" << false;
        QTest::newRow("parenthesis") << "call f(x) now" << "(x" << true;
        // Unquoted, this would restrict the search to a column called body. Quoted, it is the two
        // words body and text in a row, which the stored message has.
        QTest::newRow("column filter") << "body text" << "body:text" << true;
        QTest::newRow("caret") << "top text" << "^top" << true;
    }
    // The second conversation never matches, so a hit count of 1 also shows that the search does
    // not return unrelated rows. A hit must carry the match marker in its snippet, which shows
    // that the snippet was cut around the matched word.
    void searchFindsEveryLanguageAndIsNeverBrokenByTheQuery()
    {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, found);
        HistoryDatabase db = HistoryDatabase::open(path());
        db.apply(conversation(QStringLiteral("a"), {{0, QStringLiteral("question")}, {1, stored}}));
        db.apply(conversation(QStringLiteral("b"), {{0, QStringLiteral("unrelated")}}));
        const QList<ConversationSummary> hits = db.search(HistoryAssistant::smart, typed);
        QCOMPARE(hits.size(), found ? 1 : 0);
        if (found)
            QVERIFY(hits.first().snippet.contains(HistoryDatabase::matchStart));
    }

    // Checks how apply edits a stored conversation: each list is cut to its kept count from the
    // front, then the added entries are appended. The two lists are cut independently of each
    // other.
    void growsTruncatesAndReloadsBothLists()
    {
        HistoryDatabase db = HistoryDatabase::open(path());
        const QList<StoredEntry> sent{{"system", "be brief"}, {"user", "q1"}};
        db.apply(conversation(QStringLiteral("c"), {{0, "q1"}}, sent));
        HistoryChange next = conversation(QStringLiteral("c"), {{1, "a1", "english", int(Qt::RightToLeft)}},
                                          {{"assistant", "a1"}});
        // Keeps q1 and appends a1 to the shown list; the sent list keeps its two entries and grows
        // to three. The helper titled this change "a1", but the stored title must remain "q1", as
        // checked below.
        next.shownKept = 1;
        next.sentKept = 2;
        db.apply(next);
        // An answer taken back (kept shorter) and another in its place.
        HistoryChange redo = conversation(QStringLiteral("c"), {}, {{"user", "q1 again"}});
        // Of the three sent entries only the system one stays, and "q1 again" follows it, leaving
        // two. The shown list keeps both messages and gains none.
        redo.sentKept = 1;
        redo.shownKept = 2;
        // Sets the text direction of an already stored message by its position, here the question
        // at 0, without rewriting the message itself.
        redo.directions = {{0, int(Qt::LeftToRight)}};
        db.apply(redo);

        const auto loaded = db.loadByUid(QStringLiteral("c"));
        QVERIFY(loaded);
        QCOMPARE(loaded->title, QStringLiteral("q1"));
        const QList<StoredMessage> shown{{0, "q1", "", int(Qt::LeftToRight)}, {1, "a1", "english", int(Qt::RightToLeft)}};
        QCOMPARE(loaded->shown, shown);
        const QList<StoredEntry> sentNow{{"system", "be brief"}, {"user", "q1 again"}};
        QCOMPARE(loaded->sent, sentNow);
    }

    void listsNewestFirstPerAssistantAndRenames()
    {
        HistoryDatabase db = HistoryDatabase::open(path());
        HistoryChange older = conversation(QStringLiteral("1"), {{0, "older"}});
        // Moves the first conversation back by a minute. Both changes are stamped with the current
        // millisecond and could otherwise tie, leaving the newest-first order undecided.
        older.at -= 60000;
        db.apply(older);
        db.apply(conversation(QStringLiteral("2"), {{0, "newer"}}));
        db.apply(conversation(QStringLiteral("3"), {{0, "private one"}}, {}, HistoryAssistant::private_));
        QList<ConversationSummary> smart = db.list(HistoryAssistant::smart);
        QCOMPARE(smart.size(), 2);
        QCOMPARE(smart[0].title, QStringLiteral("newer"));
        QCOMPARE(smart[1].title, QStringLiteral("older"));
        // The renamed conversation is looked up at index 1 again, so renaming must not count as
        // activity that moves it to the top.
        db.rename(smart[1].id, QStringLiteral("renamed"));
        QCOMPARE(db.list(HistoryAssistant::smart)[1].title, QStringLiteral("renamed"));
        QCOMPARE(db.list(HistoryAssistant::private_).size(), 1);
    }

    void titlesAreOneLineAndCutAtAWord()
    {
        QCOMPARE(HistoryText::title(QStringLiteral("  two\nlines  ")), QStringLiteral("two lines"));
        // Forty repeats make 200 characters, well over the limit. The result must fit in 80
        // including the ellipsis (0x2026), and the ellipsis must not follow a word broken off as
        // "wor".
        const QString cut = HistoryText::title(QStringLiteral("word ").repeated(40));
        QVERIFY(cut.size() <= 80);
        QVERIFY(cut.endsWith(QChar(0x2026)));
        QVERIFY(!cut.contains(QStringLiteral("wor…")));
    }

    // Deleting must remove the text from the disk, not just from query results. The word is placed
    // in messages, a title and the sent list, so each place it was copied to, the search index
    // included, has to be cleared.
    void deletedWordsLeaveTheFileBytes()
    {
        const QByteArray secret = "zanzibarquokka";
        {
            HistoryDatabase db = HistoryDatabase::open(path());
            for (int i = 0; i < 50; ++i)
                db.apply(conversation(QStringLiteral("keep%1").arg(i), {{0, QStringLiteral("filler text %1").arg(i)}}));
            // This conversation goes through remove() and the next one, under the other assistant,
            // through removeAll(), so both ways of deleting are covered by the same byte checks.
            db.apply(conversation(QStringLiteral("gone"), {{0, QString::fromLatin1(secret + " question")},
                                                           {1, QString::fromLatin1(secret + " answer")}},
                                  {{"user", QString::fromLatin1(secret)}}));
            db.apply(conversation(QStringLiteral("gone too"), {{0, QString::fromLatin1(secret)}}, {},
                                  HistoryAssistant::private_));
            // Moves what is still in the write-ahead log into the main file. Without it the next
            // check could fail, and that check is needed to prove the word really was in the file
            // before the deletion.
            db.db().exec("PRAGMA wal_checkpoint(TRUNCATE)");
            QVERIFY(fileBytes(path()).contains(secret));
            db.remove(db.loadByUid(QStringLiteral("gone"))->id);
            db.removeAll(HistoryAssistant::private_);
            QCOMPARE(db.search(HistoryAssistant::smart, QString::fromLatin1(secret)).size(), 0);
            // The fifty filler conversations must survive, so the word can't be got rid of by
            // emptying the whole database.
            QCOMPARE(db.list(HistoryAssistant::smart).size(), 50);
            // Checked while the database is still open: the main file and the log must be free of
            // the word as soon as the deletion returns, not only after closing. The check after
            // the block covers what closing itself may write.
            QVERIFY(!fileBytes(path()).contains(secret));
            QVERIFY(!fileBytes(path() + QStringLiteral("-wal")).contains(secret));
        }
        QVERIFY(!fileBytes(path()).contains(secret));
    }

    void fileIsPrivateToItsOwner()
    {
        HistoryDatabase db = HistoryDatabase::open(path());
        db.apply(conversation(QStringLiteral("p"), {{0, "hello"}}));
        // In Qt's permission flags 0x0077 covers the group and other bits, so none of those may be
        // set. The owner's read and write bits are checked separately on the next line.
        QCOMPARE(QFile::permissions(path()) & 0x0077, QFileDevice::Permissions());
        QCOMPARE(QFile::permissions(path()) & (QFile::ReadOwner | QFile::WriteOwner), QFile::ReadOwner | QFile::WriteOwner);
    }

    void damagedFileIsKeptAsideAndAFreshOneStarts_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("text") << QByteArray("{\"this is\": \"not a database\"}");
        // A file with the right 16-byte SQLite signature but filler after it, 4096 bytes in all,
        // so looking at the signature alone would not reveal the damage. The zero byte is appended
        // separately because construction from a literal stops at the first one.
        QByteArray header("SQLite format 3");
        header.append('\0');
        header.append(QByteArray(4080, '\x5a'));
        QTest::newRow("broken header") << header;
    }
    // Opening a file that is not a usable database must still succeed: the old bytes are moved
    // aside unchanged, their new path is reported through the second argument, and an empty
    // database takes over at the original path.
    void damagedFileIsKeptAsideAndAFreshOneStarts()
    {
        QFETCH(QByteArray, bytes);
        {
            QFile file(path());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        QString keptAs;
        HistoryDatabase db = HistoryDatabase::open(path(), &keptAs);
        QVERIFY(!keptAs.isEmpty());
        QCOMPARE(fileBytes(keptAs), bytes);
        db.apply(conversation(QStringLiteral("new"), {{0, "works again"}}));
        QCOMPARE(db.list(HistoryAssistant::smart).size(), 1);

        // A second open of the same path finds the healthy new file, so nothing is set aside and
        // the reported path stays empty.
        QString again;
        HistoryDatabase::open(path(), &again);
        QVERIFY(again.isEmpty());
    }

    // A file of the layout before answers kept how they ended: its answers read as whole, a copy is
    // kept, and a cut answer stored afterwards comes back cut.
    void answersOfAnOlderFileReadAsWholeAndCutOnesAreKept()
    {
        const std::vector<HistorySchema::Migration> &all = HistorySchema::migrations();
        {
            SqliteDb v3 = SqliteDb::open(path());
            // Running only the first three migrations leaves a file of layout 3, because the
            // version in the file equals the number of steps applied.
            HistorySchema::migrate(v3, path(), {all.begin(), all.begin() + 3});
            // Written with plain SQL and only the columns of that layout, since
            // HistoryDatabase::open would upgrade the file before anything could be stored in it.
            v3.exec("INSERT INTO conversations(id, uid, assistant, title, created_at, updated_at)"
                    " VALUES(3, 'old', 'smart', 'rivers', 1, 1);"
                    "INSERT INTO shown_messages(conversation_id, position, sender, content) VALUES(3, 0, 1, 'Flowing water.');");
        }
        HistoryDatabase db = HistoryDatabase::open(path());
        QVERIFY(QFile::exists(path() + QStringLiteral(".before-v4")));
        // An empty end means the answer is whole; rows from before the field existed must read
        // that way. A cut answer holds its reason instead, such as "length" below.
        QCOMPARE(db.loadByUid(QStringLiteral("old"))->shown.first().end, QString());
        db.apply(conversation(QStringLiteral("cut"), {{1, "A long answer that", "en", std::nullopt, "length"},
                                                     {1, "Partly", "", std::nullopt, "content_filter"}}));
        const QList<StoredMessage> shown = db.loadByUid(QStringLiteral("cut"))->shown;
        QCOMPARE(shown.at(0).end, QStringLiteral("length"));
        QCOMPARE(shown.at(1).end, QStringLiteral("content_filter"));
    }

    // A file of the layout before answers kept their thinking: its answers read without any, a copy is
    // kept, and thinking stored afterwards comes back with its time, unindexed.
    void answersOfAnOlderFileHaveNoThinkingAndNewThinkingIsKept()
    {
        const std::vector<HistorySchema::Migration> &all = HistorySchema::migrations();
        {
            SqliteDb v4 = SqliteDb::open(path());
            // Four steps this time, so the step under test is the fifth and its copy is named
            // ".before-v5".
            HistorySchema::migrate(v4, path(), {all.begin(), all.begin() + 4});
            v4.exec("INSERT INTO conversations(id, uid, assistant, title, created_at, updated_at)"
                    " VALUES(4, 'old', 'smart', 'rivers', 1, 1);"
                    "INSERT INTO shown_messages(conversation_id, position, sender, content) VALUES(4, 0, 1, 'Flowing water.');");
        }
        HistoryDatabase db = HistoryDatabase::open(path());
        QVERIFY(QFile::exists(path() + QStringLiteral(".before-v5")));
        const StoredMessage old = db.loadByUid(QStringLiteral("old"))->shown.first();
        QCOMPARE(old.reasoning, QString());
        QCOMPARE(old.thoughtMs, std::nullopt);
        StoredMessage thought{1, "Three rivers.", "en", std::nullopt, "", "Count the *rivers* first.", 12000};
        db.apply(conversation(QStringLiteral("thought"), {{0, "how many rivers"}, thought}));
        QCOMPARE(db.loadByUid(QStringLiteral("thought"))->shown.at(1), thought);
        // "Count" occurs only in the thinking, not in the question or the answer, so a hit here
        // would mean that thinking had been indexed.
        QCOMPARE(db.search(HistoryAssistant::smart, QStringLiteral("count")).size(), 0);
    }

    // A file of the layout before failed turns kept their error line: its copy is kept and its answers
    // read as no failure; a failure stored afterwards comes back with its question, unindexed, and goes
    // when the turn is asked again.
    void answersOfAnOlderFileHaveNoFailureAndNewFailuresAreKept()
    {
        const std::vector<HistorySchema::Migration> &all = HistorySchema::migrations();
        {
            SqliteDb v5 = SqliteDb::open(path());
            HistorySchema::migrate(v5, path(), {all.begin(), all.begin() + 5});
            v5.exec("INSERT INTO conversations(id, uid, assistant, title, created_at, updated_at)"
                    " VALUES(5, 'old', 'smart', 'rivers', 1, 1);"
                    "INSERT INTO shown_messages(conversation_id, position, sender, content) VALUES(5, 0, 1, '');");
        }
        HistoryDatabase db = HistoryDatabase::open(path());
        const QString copy = path() + QStringLiteral(".before-v6");
        QVERIFY(QFile::exists(copy));
        // The copy must still be at version 5: it is taken before step 6 touches the file, so it
        // keeps the old layout.
        QCOMPARE(SqliteDb::open(copy, true).scalar("PRAGMA user_version").toInt(), 5);
        QCOMPARE(db.loadByUid(QStringLiteral("old"))->shown.first().failure, std::nullopt);

        // Two kinds of failed turn: one with no answer text at all, and one that broke off after
        // some text. Both must come back equal in every compared field, including the question
        // stored with the failure.
        StoredMessage lost{1, ""};
        lost.failure = StoredFailure{"No internet connection", "how many rivers"};
        StoredMessage cut{1, "Three"};
        cut.failure = StoredFailure{"The answer was interrupted. Loading model", "Write the opening", true};
        db.apply(conversation(QStringLiteral("failed"), {{0, "how many rivers"}, lost, cut}));
        QCOMPARE(db.loadByUid(QStringLiteral("failed"))->shown, (QList<StoredMessage>{{0, "how many rivers"}, lost, cut}));
        QCOMPARE(db.search(HistoryAssistant::smart, QStringLiteral("internet")).size(), 0);

        HistoryChange retried = conversation(QStringLiteral("failed"), {{0, "how many rivers"}, {1, "Three rivers."}});
        // Keeps only the question, which cuts off both failed answers. The helper was given the
        // question again, so it is dropped from the added messages; otherwise it would be stored
        // twice and the list would have three entries instead of two.
        retried.shownKept = 1;
        retried.shownAdded.removeFirst();
        db.apply(retried);
        const QList<StoredMessage> shown = db.loadByUid(QStringLiteral("failed"))->shown;
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.last().failure, std::nullopt);
    }

    void migrationsCopyTheFileBeforeEachStep()
    {
        {
            HistoryDatabase db = HistoryDatabase::open(path());
            db.apply(conversation(QStringLiteral("m"), {{0, "before the change"}}));
        }
        // A fresh file had nothing to keep.
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*.before-v*")}, QDir::Files), QStringList());
        // Adds one made-up step after the real ones, so the test keeps working as migrations are
        // added. If there are n real steps, next is n + 1, the copy ends in that number and the
        // copy itself is still at version n.
        std::vector<HistorySchema::Migration> steps = HistorySchema::migrations();
        steps.push_back([](SqliteDb &db) { db.exec("ALTER TABLE conversations ADD COLUMN pinned INTEGER DEFAULT 0"); });
        const int next = int(steps.size());
        SqliteDb raw = SqliteDb::open(path());
        HistorySchema::migrate(raw, path(), steps);
        QCOMPARE(raw.scalar("PRAGMA user_version").toInt(), next);
        const QString copy = path() + QStringLiteral(".before-v%1").arg(next);
        QVERIFY(QFile::exists(copy));
        SqliteDb old = SqliteDb::open(copy, true);
        QCOMPARE(old.scalar("PRAGMA user_version").toInt(), next - 1);
        QCOMPARE(old.scalar("SELECT title FROM conversations").toString(), QStringLiteral("before the change"));
        QCOMPARE(raw.scalar("SELECT pinned FROM conversations").toInt(), 0);

        // A file written by a newer app is refused, not rewritten.
        QVERIFY_THROWS_EXCEPTION(SqliteError, HistorySchema::migrate(raw, path()));
    }

    void anOlderFileIsStillSearchedAfterItsIndexIsRebuilt()
    {
        {
            SqliteDb v1 = SqliteDb::open(path());
            // Stops after the first migration, so the later steps that rebuild the index have an
            // old one to work on.
            HistorySchema::migrate(v1, path(), {HistorySchema::migrations().front()});
            v1.exec("INSERT INTO conversations(id, uid, assistant, title, created_at, updated_at)"
                    " VALUES(7, 'old', 'smart', 'photosynthesis', 1, 1);"
                    "INSERT INTO shown_messages(id, conversation_id, position, sender, content)"
                    " VALUES(70, 7, 0, 0, 'photosynthesis explained');");
            // The index row is written by hand and its rowid must equal the message id, 70. Its
            // body has an Arabic word that the message lacks, so finding that word later shows
            // that the rebuild carried over the old index text.
            v1.prepare("INSERT INTO message_index(rowid, body) VALUES(70, ?)")
                .bindAll({QStringLiteral("photosynthesis explained ") + QString::fromUtf8("مرحبا")})
                .run();
        }
        HistoryDatabase db = HistoryDatabase::open(path());
        QCOMPARE(db.db().scalar("PRAGMA user_version").toInt(), int(HistorySchema::migrations().size()));
        QVERIFY(QFile::exists(path() + QStringLiteral(".before-v2")));
        QVERIFY(QFile::exists(path() + QStringLiteral(".before-v3")));
        // Prefixes of every indexed length, and longer than any (merged from the words themselves).
        for (const QString &typed : {QStringLiteral("p"), QStringLiteral("ph"), QStringLiteral("phot"),
                                     QStringLiteral("photosyn"), QStringLiteral("photosynthes"),
                                     QStringLiteral("photosynthesi"), QStringLiteral("explained"), QString::fromUtf8("مَرْ")}) {
            const QList<ConversationSummary> hits = db.search(HistoryAssistant::smart, typed);
            QCOMPARE(hits.size(), 1);
            QCOMPARE(hits.first().id, 7);
            QVERIFY(hits.first().snippet.contains(HistoryDatabase::matchStart));
        }
        // Shares its first two letters with the stored word but begins no word in it, so a short
        // prefix match must not be taken for a full one.
        QCOMPARE(db.search(HistoryAssistant::smart, QStringLiteral("phx")).size(), 0);
        // Text added after the upgrade must land in the rebuilt index too: "phot" now finds both
        // photosynthesis and photons.
        db.apply(conversation(QStringLiteral("new"), {{0, "photons"}}));
        QCOMPARE(db.search(HistoryAssistant::smart, QStringLiteral("phot")).size(), 2);
    }

    void searchGivesTheFirstRowsTheirSnippetsAndTheRestOnRequest()
    {
        HistoryDatabase db = HistoryDatabase::open(path());
        for (int i = 0; i < 5; ++i)
            db.apply(conversation(QStringLiteral("c%1").arg(i), {{0, QStringLiteral("question %1").arg(i)},
                                                                 {1, QStringLiteral("about glaciers, part %1").arg(i)}}));
        // The last argument asks for snippets on the first two hits only. The other three still
        // carry a non-zero match, the key with which snippets() fetches theirs later.
        const QList<ConversationSummary> hits = db.search(HistoryAssistant::smart, QStringLiteral("glacier"), 200, 2);
        QCOMPARE(hits.size(), 5);
        QList<qint64> rest;
        for (qsizetype i = 0; i < hits.size(); ++i) {
            QVERIFY(hits[i].match != 0);
            QCOMPARE(hits[i].snippet.contains(HistoryDatabase::matchStart), i < 2);
            if (i >= 2)
                rest.append(hits[i].match);
        }
        const QHash<qint64, QString> later = db.snippets(QStringLiteral("glacier"), rest);
        QCOMPARE(later.size(), 3);
        for (qsizetype i = 2; i < hits.size(); ++i) {
            // The title is the conversation's first message, for example "question 3", so its last
            // character tells which "part 3" the snippet must contain. This ties each snippet to
            // its own conversation without assuming an order of hits.
            const QString part = QStringLiteral("part %1").arg(hits[i].title.back());
            QVERIFY2(later.value(hits[i].match).contains(part), qPrintable(later.value(hits[i].match)));
            QVERIFY(later.value(hits[i].match).contains(HistoryDatabase::matchStart));
        }
        // A message deleted meanwhile just has none.
        db.remove(hits[4].id);
        // The match of the deleted conversation is still in rest; it is left out of the result
        // without an error, so two of the three remain.
        QCOMPARE(db.snippets(QStringLiteral("glacier"), rest).size(), 2);
    }

    // Consecutive messages from the same sender share one heading, as with the two answers here,
    // and a change of sender starts a new one. Message text is written as it is, so its own
    // Markdown, such as the bold Nile, survives.
    void exportsOneHeadingPerSpeakerTurn()
    {
        StoredConversation c;
        c.title = QStringLiteral("Rivers");
        c.shown = {{0, "Longest river?"}, {1, "The **Nile**."}, {1, "Or the Amazon."}, {0, "Thanks"}};
        QCOMPARE(historyMarkdown(c, "You", "Assistant"),
                 QStringLiteral("# Rivers\n\n## You\n\nLongest river?\n\n## Assistant\n\nThe **Nile**.\n\n"
                                "Or the Amazon.\n\n## You\n\nThanks\n\n"));
    }
};

QTEST_GUILESS_MAIN(TestHistoryDatabase)
#include "tst_history_database.moc"
