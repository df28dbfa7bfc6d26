/*
 * Drives chat states through a recorder into a store backed by a real SQLite file, then reads the
 * rows back and compares them with the lists that went in. Recording returns before the data is on
 * disk, so a test waits for the store to settle before it lists or loads conversations. The cases
 * cover growing one conversation, taking it up again, starting a second one, opening a damaged
 * file and running out of disk space. The ordinary cases share one temporary directory, emptied
 * before each test; the full disk gets its own mount.
 */
#include "data/history/history_database.h"
#include "data/history/history_store.h"
#include "feature/chat/bloc/chat_bloc.h"
#include "feature/chat/bloc/history_recorder.h"

#include <QCoroTask>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// Fills just the two lists, what the reader sees and what goes to the API, and leaves every other
// field at its default. Tests that need a title or library label set them on the result.
ChatState smartState(QList<ChatModelPtr> shown, QList<HistoryEntry> sent)
{
    ChatState state;
    state.massagesDorvi = std::move(shown);
    state.massagesDorviApi = std::move(sent);
    return state;
}

// Brings sent entries into the stored type so that QCOMPARE can set them directly against what the
// store returns.
QList<StoredEntry> entries(const QList<HistoryEntry> &sent)
{
    QList<StoredEntry> out;
    for (const HistoryEntry &e : sent)
        out.append({e.role, e.content});
    return out;
}

} // namespace

class TestHistoryStore : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("conversations.sqlite")); }

    // Waiting for the store first matters: without it the list could miss steps still queued. Any
    // row count other than one gives nullopt, so callers also prove that no second conversation
    // was started by mistake.
    std::optional<StoredConversation> onlyConversation(HistoryStore &store)
    {
        QCoro::waitFor(store.settled());
        const auto rows = QCoro::waitFor(store.list(HistoryAssistant::smart));
        if (rows.size() != 1)
            return std::nullopt;
        return QCoro::waitFor(store.load(rows.first().id));
    }

private slots:
    void init()
    {
        // All tests use the same directory and file name, so each must begin without a database.
        // Removing every file, not just the named one, also clears side files that SQLite or the
        // store may leave beside it.
        for (const QString &name : QDir(dir.path()).entryList(QDir::Files))
            QFile::remove(dir.filePath(name));
    }

    // The recorder turns each change of the lists into one saved step; a greeting alone is not stored.
    void recorderSavesWhatTheChatHolds()
    {
        HistoryStore store(path());
        HistoryRecorder recorder(store, QStringLiteral("en"));
        const QList<HistoryEntry> opening{{"system", "You are helpful"}};
        auto greeting = makeChatModel(QStringLiteral("Hello! How can I help?"), 1);
        recorder.record(smartState({greeting}, opening + QList<HistoryEntry>{{"assistant", "Hello! How can I help?"}}));
        QCoro::waitFor(store.settled());
        QVERIFY(QCoro::waitFor(store.list(HistoryAssistant::smart)).isEmpty());

        // The second argument becomes the stored role seen further down: 0 for the user's message,
        // 1 for the assistant's.
        auto question = makeChatModel(QStringLiteral("What is a river?"), 0);
        QList<HistoryEntry> sent = opening + QList<HistoryEntry>{{"assistant", "Hello! How can I help?"},
                                                                 {"user", "What is a river?"}};
        recorder.record(smartState({greeting, question}, sent));
        auto answer = makeChatModel(QStringLiteral("Flowing water."), 1, LangChat::en);
        sent.append(HistoryEntry{"assistant", "Flowing water."});
        recorder.record(smartState({greeting, question, answer}, sent));
        // The reader flips the answer's direction: the next state carries it.
        answer->textDirection = Qt::RightToLeft;
        // The list holds the same pointers as in the step before and has the same length. The
        // change sits inside the last message, so comparing lengths or pointers would not reveal
        // it.
        recorder.record(smartState({greeting, question, answer}, sent));

        auto stored = onlyConversation(store);
        QVERIFY(stored);
        // The title comes from the first question, not from the greeting that stands before it in
        // the list.
        QCOMPARE(stored->title, QStringLiteral("What is a river?"));
        QCOMPARE(stored->sent, entries(sent));
        QCOMPARE(stored->shown.size(), 3);
        QCOMPARE(stored->shown[2], (StoredMessage{1, "Flowing water.", langChatName(LangChat::en), int(Qt::RightToLeft)}));

        // Taken up again: the chat starts from exactly these lists and goes on in the same row.
        const ChatResume resume = chatResumeFrom(*stored);
        QCOMPARE(resume.sent, sent);
        QCOMPARE(resume.shown[2]->textDirection, std::optional(Qt::RightToLeft));
        HistoryRecorder again(store, QStringLiteral("en"));
        const ChatState resumed = smartState(resume.shown, resume.sent);
        // The new recorder is told which stored conversation it continues before it records
        // anything. Had it opened a row of its own, onlyConversation() would find two and return
        // nullopt.
        again.resume(*stored, resumed);
        auto more = makeChatModel(QStringLiteral("And a lake?"), 0);
        again.record(smartState(resume.shown + QList<ChatModelPtr>{more},
                                resume.sent + QList<HistoryEntry>{{"user", "And a lake?"}}));
        stored = onlyConversation(store);
        QVERIFY(stored);
        // Three messages were restored and one was added, so the row must hold four: the earlier
        // ones are neither lost nor written twice.
        QCOMPARE(stored->shown.size(), 4);
        QCOMPARE(stored->sent.last(), (StoredEntry{"user", "And a lake?"}));
    }

    void aNewTemplateStartsAnotherConversation()
    {
        HistoryStore store(path());
        HistoryRecorder recorder(store, QStringLiteral("tr"));
        ChatState state = smartState({makeChatModel("Poem one", 1)}, {{"system", "Write a poem"}, {"user", "Write a poem"}});
        state.isCustomLibrary = true;
        state.massageCustomLibrary = QStringLiteral("Writing");
        state.titleForChat = QStringLiteral("Poem");
        recorder.record(state);
        // Copying the state keeps the library flag and label, so the two steps differ in their
        // lists and title alone.
        ChatState next = state;
        next.massagesDorvi = {makeChatModel("Story one", 1)};
        next.massagesDorviApi = {{"system", "Write a story"}, {"user", "Write a story"}};
        next.titleForChat = QStringLiteral("Story");
        recorder.record(next);
        QCoro::waitFor(store.settled());
        const auto rows = QCoro::waitFor(store.list(HistoryAssistant::smart));
        QCOMPARE(rows.size(), 2);
        // The list is expected with the latest conversation first: Story was recorded after Poem,
        // so it is row 0.
        QCOMPARE(rows[0].title, QStringLiteral("Story"));
        const auto story = QCoro::waitFor(store.load(rows[0].id));
        QCOMPARE(story->libraryLabel, QStringLiteral("Writing"));
        QCOMPARE(story->language, QStringLiteral("tr"));
        QCOMPARE(story->shown.size(), 1);
    }

    void aDamagedFileIsToldOnce()
    {
        {
            // The inner block closes the file, which writes out its buffered bytes before the
            // store opens the same path.
            QFile file(path());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("garbage that is not a database, long enough to be read as one");
        }
        HistoryStore store(path());
        // The spy is attached before open(), so a signal sent during opening is counted too.
        QSignalSpy damaged(&store, &HistoryStore::damagedReplaced);
        store.open();
        QCoro::waitFor(store.settled());
        QTRY_COMPARE(damaged.size(), 1);
        // The signal carries a path as its first argument, and a file must exist there once the
        // store has a fresh, empty database.
        QVERIFY(QFile::exists(damaged.first().first().toString()));
        QCOMPARE(QCoro::waitFor(store.list(HistoryAssistant::smart)).size(), 0);
    }

    // A full disk: saving stops with one notice, nothing stored is damaged, and the queued steps land
    // once there is room again.
    void aFullDiskLosesNothing()
    {
        if (geteuid() != 0)
            QSKIP("mounting a small file system needs root");
        QTemporaryDir mountPoint;
        // One megabyte is enough for an empty database and a few messages, yet quick to fill.
        // QSKIP leaves the test function, so nothing below runs without the mount.
        if (::mount("tmpfs", QFile::encodeName(mountPoint.path()).constData(), "tmpfs", 0, "size=1m") != 0)
            QSKIP("no tmpfs could be mounted here");
        const QString file = QDir(mountPoint.path()).filePath(QStringLiteral("conversations.sqlite"));
        {
            // This block ends the life of the recorder and then the store before the database is
            // opened again for the integrity check and the disk is unmounted.
            HistoryStore store(file);
            QSignalSpy failed(&store, &HistoryStore::saveFailed);
            QSignalSpy resumed(&store, &HistoryStore::saveResumed);
            HistoryRecorder recorder(store, QStringLiteral("en"));
            QList<ChatModelPtr> shown;
            QList<HistoryEntry> sent;
            // Each call lengthens both lists by one message and records the whole state. Even
            // numbers are the user's and odd ones the assistant's, so ask(3, 10) adds an assistant
            // message starting with "message 3".
            auto ask = [&](int i, int size) {
                const QString text = QStringLiteral("message %1 ").arg(i) + QString(size, QLatin1Char('x'));
                shown.append(makeChatModel(text, i % 2));
                sent.append(HistoryEntry{i % 2 ? "assistant" : "user", text});
                recorder.record(smartState(shown, sent));
            };
            ask(0, 10);
            ask(1, 10);
            QCoro::waitFor(store.settled());
            QCOMPARE(failed.size(), 0);

            // Fill what is left of the disk.
            const QString ballast = QDir(mountPoint.path()).filePath(QStringLiteral("ballast"));
            {
                QFile fill(ballast);
                QVERIFY(fill.open(QIODevice::WriteOnly));
                const QByteArray block(4096, 'b');
                // QFile buffers its writes, so a write can succeed on a full disk; flushing after
                // each block brings the error out and ends the loop.
                while (fill.write(block) == block.size() && fill.flush()) {
                }
            }
            // Six messages of over 3000 characters each are queued while no room is left.
            for (int i = 2; i < 8; ++i)
                ask(i, 3000);
            QCoro::waitFor(store.settled());
            // Several steps are waiting, but the failure is reported once and not per step.
            QTRY_COMPARE(failed.size(), 1);
            QVERIFY(failed.first().at(0).toBool());

            QFile::remove(ballast);
            ask(8, 10);
            // Saving picks up again some time after room appears, so this waits up to 10 seconds
            // instead of the usual 5.
            QTRY_COMPARE_WITH_TIMEOUT(resumed.size(), 1, 10000);
            QCOMPARE(failed.size(), 1);
            auto stored = onlyConversation(store);
            QVERIFY(stored);
            // Messages 0 to 8 make nine: two saved before the disk filled, six queued while it was
            // full and one asked afterwards.
            QCOMPARE(stored->shown.size(), 9);
            QCOMPARE(stored->sent, entries(sent));
        }
        {
            // SQLite answers this check with the single word "ok" when it finds no damage in the
            // file.
            HistoryDatabase db = HistoryDatabase::open(file);
            QCOMPARE(db.db().scalar("PRAGMA integrity_check").toString(), QStringLiteral("ok"));
        }
        ::umount(QFile::encodeName(mountPoint.path()).constData());
    }
};

// The tests need an event loop for the coroutines and signals but no display, which this main
// provides.
QTEST_GUILESS_MAIN(TestHistoryStore)
#include "tst_history_store.moc"
