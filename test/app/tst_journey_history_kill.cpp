#include "data/history/sqlite_db.h"
#include "support/journey.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QtTest>

namespace {

const QString completions = QStringLiteral("/v1/chat/completions");
const QString library = QStringLiteral("/web/Data/rensko_ar.json");

} // namespace

// The app is killed (SIGKILL) at random moments of streamed conversations, many times in a row: every
// question that had gone out well before the kill is stored once, answers are stored whole or not at
// all, and the file stays sound.
class TestJourneyHistoryKill : public QObject {
    Q_OBJECT
private slots:
    void killedAtRandomMomentsLosesNothingClosed()
    {
        constexpr int runs = 15;
        Journey journey;
        AppUnderTest &app = journey.app;
        QRandomGenerator random(20261217);
        QStringList mustBeStored;
        QStringList asked;
        for (int run = 0; run < runs; ++run) {
            journey.standIn.setFault(completions, QString());
            QVERIFY(app.start());
            QVERIFY(app.waitForWindow());
            QVERIFY(journey.waitForLibrary(library, run + 1));
            app.clickAt(journey.smartCard());
            QVERIFY(journey.waitForChat(QStringLiteral("journey_kill_no_chat")));
            QVERIFY(QTest::qWaitFor([&] { return journey.showsRegenerate(); }, 15000));
            // One word every 100 ms: the answer streams for about a second.
            journey.standIn.setFault(completions, QStringLiteral("slow-drip:100"));
            const QString question = QStringLiteral("Question number %1 about the weather in Accra").arg(run);
            app.typeText(question);
            app.pressKey(QStringLiteral("Return"));
            QVERIFY(QTest::qWaitFor([&] { return journey.askedQuestions(completions).contains(question); }, 10000));
            QElapsedTimer sent;
            sent.start();
            QTest::qWait(int(random.bounded(1600)));
            app.stop(true);
            asked << question;
            // The question closed when it went out; a commit takes far less than this.
            if (sent.elapsed() >= 300)
                mustBeStored << question;
        }

        SqliteDb db = SqliteDb::open(QDir(app.dataFolder()).filePath(QStringLiteral("conversations.sqlite")));
        QCOMPARE(db.scalar("PRAGMA integrity_check").toString(), QStringLiteral("ok"));
        QStringList questions;
        SqliteStatement rows = db.prepare("SELECT sender, content FROM shown_messages ORDER BY conversation_id, position");
        while (rows.step()) {
            const QString content = rows.text(1);
            if (rows.integer(0) == 0)
                questions << content;
            else if (content.startsWith(QStringLiteral("Answer: Question")))
                QVERIFY2(asked.contains(content.mid(8)), qPrintable(content)); // whole answers only
        }
        for (const QString &question : mustBeStored)
            QCOMPARE(questions.count(question), 1);
        for (const QString &question : questions)
            QCOMPARE(questions.count(question), 1);
        QVERIFY(mustBeStored.size() >= runs / 2);
    }
};

QTEST_MAIN(TestJourneyHistoryKill)
#include "tst_journey_history_kill.moc"
