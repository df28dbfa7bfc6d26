#include "support/journey.h"

#include <QtTest>

namespace {

const QString completions = QStringLiteral("/v1/chat/completions");

} // namespace

// A person asks the smart assistant, stops the answer halfway, has it regenerated, copies it and goes home.
class TestJourneySmartChat : public QObject {
    Q_OBJECT
private slots:
    void askCancelRegenerateCopyAndLeave()
    {
        Journey journey;
        QVERIFY(journey.reachHome());
        AppUnderTest &app = journey.app;
        app.saveScreenshot(QStringLiteral("journey_smart_home"));

        app.clickAt(journey.smartCard());
        QVERIFY(journey.waitForChat(QStringLiteral("journey_smart_no_chat")));
        // The chat opens with the assistant introducing itself.
        QTRY_COMPARE_WITH_TIMEOUT(journey.askedQuestions(completions).size(), 1, 10000);
        QVERIFY2(QTest::qWaitFor([&] { return journey.showsRegenerate(); }, 15000), "no introduction");
        app.saveScreenshot(QStringLiteral("journey_smart_introduction"));
        // The introduction was requested like a question, yet it must not show a message of the
        // user's.
        QVERIFY(!journey.showsUserMessage());

        // One word every 500 ms: slow enough to watch the answer grow and to stop it.
        journey.standIn.setFault(completions, QStringLiteral("slow-drip:500"));
        // Fourteen words, fifteen with "Answer:" in front: at 500 ms each the full answer takes
        // about seven seconds, which leaves time for the checks before the stop mark is clicked.
        const QString question = QStringLiteral("What makes the sky look blue on a clear summer day above the sea");
        app.typeText(question);
        app.pressKey(QStringLiteral("Return"));
        QTRY_COMPARE_WITH_TIMEOUT(journey.askedQuestions(completions).size(), 2, 10000);
        QCOMPARE(journey.askedQuestions(completions).last(), question);
        QVERIFY2(QTest::qWaitFor([&] { return journey.showsStopMark(); }, 10000), "no stop mark");
        QVERIFY(journey.showsUserMessage());
        // Growth is measured by the amount of text on the screen. Two rises of more than 200
        // pixels, the second counted from the end of the first, show that the answer keeps
        // arriving in pieces.
        const int early = journey.textPixels();
        QVERIFY2(QTest::qWaitFor([&] { return journey.textPixels() > early + 200; }, 10000), "the answer did not grow");
        const int later = journey.textPixels();
        QVERIFY2(QTest::qWaitFor([&] { return journey.textPixels() > later + 200; }, 10000), "the answer stopped growing");
        app.saveScreenshot(QStringLiteral("journey_smart_streaming"));

        app.clickAt(journey.stopMark());
        QVERIFY2(QTest::qWaitFor([&] { return journey.showsRegenerate(); }, 10000), "no Regenerate after the stop mark");
        app.saveScreenshot(QStringLiteral("journey_smart_cancelled"));
        // What had arrived stays as the answer: a beginning of the full one.
        const QString fullAnswer = QStringLiteral("Answer: ") + question;
        // All three conditions are needed. The size shows that the answer was cut short, the
        // prefix that nothing was altered, and "Answer:" rules out an empty copy, which would pass
        // the other two.
        const QString partial = journey.copyLastAnswer(QStringLiteral("journey_smart_partial_not_copied"));
        QVERIFY2(partial.size() < fullAnswer.size() && fullAnswer.startsWith(partial) && partial.startsWith(QStringLiteral("Answer:")),
                 qPrintable(partial));

        // Lifted before the click, so the regenerated answer comes at normal speed.
        journey.standIn.setFault(completions, QString());
        app.clickAt(journey.regenerateButton());
        // The button just clicked belongs to the stopped answer, so the third request is awaited
        // before Regenerate is taken as the sign of a finished answer.
        QTRY_COMPARE_WITH_TIMEOUT(journey.askedQuestions(completions).size(), 3, 10000);
        QCOMPARE(journey.askedQuestions(completions).last(), QStringLiteral("regenerate previous answer"));
        QVERIFY(QTest::qWaitFor([&] { return journey.showsRegenerate(); }, 10000));
        QCOMPARE(journey.copyLastAnswer(QStringLiteral("journey_smart_not_copied")), QStringLiteral("Answer: regenerate previous answer"));
        app.saveScreenshot(QStringLiteral("journey_smart_copied"));

        app.clickAt(journey.backArrow());
        // The foot bar shows that home is back; the categories are awaited separately.
        QVERIFY(app.waitForColour(journey.footBarSpot(), Colours::footBar, QStringLiteral("journey_smart_not_home")));
        QVERIFY(journey.waitForCategories(QStringLiteral("journey_smart_no_categories")));
        // The library was already there: going home does not load it again.
        QCOMPARE(journey.requestsTo(QStringLiteral("/web/Data/rensko_ar.json")).size(), 1);
        app.saveScreenshot(QStringLiteral("journey_smart_back_home"));
    }
};

QTEST_MAIN(TestJourneySmartChat)
#include "tst_journey_smart_chat.moc"
