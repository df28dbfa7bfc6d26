#include "support/journey.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

const QString completions = QStringLiteral("/v1/chat/completions");

// The messages of the last streamed request, as role: content lines.
QStringList lastHistory(Journey &journey)
{
    QStringList lines;
    QJsonObject body;
    // Answers are streamed; the one-shot requests (naming an answer's language) are left out.
    for (const QJsonValue &request : journey.requestsTo(completions)) {
        // The body is JSON kept as a string inside the recorded request, so it needs a parse of
        // its own.
        const QJsonObject each = QJsonDocument::fromJson(request[QStringLiteral("body")].toString().toUtf8()).object();
        // A later match overwrites an earlier one, which leaves the newest streamed request.
        // Without a match the body stays empty and so does the returned list.
        if (each[QStringLiteral("stream")].toBool())
            body = each;
    }
    for (const QJsonValue &message : body[QStringLiteral("messages")].toArray())
        lines << message[QStringLiteral("role")].toString() + QStringLiteral(": ")
                + message[QStringLiteral("content")].toString();
    return lines;
}

bool ask(Journey &journey, const QString &question, int asked)
{
    journey.app.typeText(question);
    journey.app.pressKey(QStringLiteral("Return"));
    // The count is awaited first because Regenerate may still be showing from the previous answer.
    // The match is exact, so a wrong total from the caller ends in false after 10 seconds.
    return QTest::qWaitFor([&] { return journey.askedQuestions(completions).size() == asked; }, 10000)
        && QTest::qWaitFor([&] { return journey.showsRegenerate(); }, 15000);
}

// Opening the chat makes the app request an introduction, which counts as a question, so the total
// rises by one though nothing is typed.
bool openSmartChat(Journey &journey, int asked)
{
    journey.app.clickAt(journey.smartCard());
    return journey.waitForChat(QStringLiteral("journey_history_no_chat"))
        && QTest::qWaitFor([&] { return journey.askedQuestions(completions).size() == asked; }, 10000)
        && QTest::qWaitFor([&] { return journey.showsRegenerate(); }, 15000);
}

} // namespace

// A person asks two things, quits, starts again, finds the first conversation by a word and goes on with it.
class TestJourneyHistory : public QObject {
    Q_OBJECT
private slots:
    void askQuitRestartFindAndContinue()
    {
        Journey journey;
        QVERIFY(journey.reachHome());
        AppUnderTest &app = journey.app;
        const QString rivers = QStringLiteral("Which rivers cross the Sahara desert");
        const QString mountain = QStringLiteral("How high is the tallest mountain in Oman");
        QVERIFY(openSmartChat(journey, 1));
        QVERIFY(ask(journey, rivers, 2));
        // Taken from the request, not from the screen: the list ends with the rivers question and
        // does not hold its answer yet.
        const QStringList riversHistory = lastHistory(journey);
        app.clickAt(journey.backArrow());
        QVERIFY(app.waitForColour(journey.footBarSpot(), Colours::footBar, QStringLiteral("journey_history_not_home")));
        QVERIFY(openSmartChat(journey, 3));
        QVERIFY(ask(journey, mountain, 4));

        app.stop();
        QVERIFY(app.start());
        QVERIFY(app.waitForWindow());
        QVERIFY(journey.waitForLibrary(QStringLiteral("/web/Data/rensko_ar.json"), 2));
        QVERIFY(openSmartChat(journey, 5));
        app.pressKey(QStringLiteral("ctrl+h"));
        QTest::qWait(1500);
        QVERIFY(!app.saveScreenshot(QStringLiteral("journey_history_panel_ar")).isNull());
        app.typeText(QStringLiteral("rivers"));
        QTest::qWait(1500);
        app.saveScreenshot(QStringLiteral("journey_history_search_ar"));
        // Return in the search field goes to the first match; Return there opens it.
        app.pressKey(QStringLiteral("Return"));
        // Gives the first Return time to take effect before the second is sent.
        QTest::qWait(300);
        app.pressKey(QStringLiteral("Return"));
        QTest::qWait(1500);
        app.saveScreenshot(QStringLiteral("journey_history_continued"));

        const QString followUp = QStringLiteral("And which one is the longest");
        QVERIFY(ask(journey, followUp, 6));
        // The continued conversation sends exactly its stored history, then the new question.
        QStringList expected = riversHistory;
        expected << QStringLiteral("assistant: Answer: ") + rivers << QStringLiteral("user: ") + followUp;
        QCOMPARE(lastHistory(journey), expected);

        // The panel in English.
        app.stop();
        const QString box = QDir(app.dataFolder()).filePath(QStringLiteral("appConfig.json"));
        QFile file(box);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // One key is changed in the parsed object and the whole is written back, which keeps the
        // other settings. The app is stopped meanwhile and picks up the new language at its next
        // start.
        QJsonObject settings = QJsonDocument::fromJson(file.readAll()).object();
        file.close();
        settings[QStringLiteral("langKey")] = QStringLiteral("en");
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(settings).toJson());
        file.close();
        // The journey keeps its own note of the language, which has to agree with langKey before
        // it is asked for positions on the screen.
        journey.setArabic(false);
        QVERIFY(app.start());
        QVERIFY(app.waitForWindow());
        QVERIFY(journey.waitForLibrary(QStringLiteral("/web/Data/rensko.json")));
        QVERIFY(openSmartChat(journey, 7));
        app.pressKey(QStringLiteral("ctrl+h"));
        QTest::qWait(1500);
        app.saveScreenshot(QStringLiteral("journey_history_panel_en"));
        // This word belongs to the second conversation. The English part ends in screenshots for
        // the eye; the matches are not compared.
        app.typeText(QStringLiteral("mountain"));
        QTest::qWait(1500);
        app.saveScreenshot(QStringLiteral("journey_history_search_en"));
    }
};

QTEST_MAIN(TestJourneyHistory)
#include "tst_journey_history.moc"
