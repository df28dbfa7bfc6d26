#include "support/journey.h"

#include <QtTest>

namespace {

const QString documentBot = QStringLiteral("/api/v1/chat");

} // namespace

// A person opens the private assistant, looks up its document's source and has it make up a question.
class TestJourneyPrivateChat : public QObject {
    Q_OBJECT
private slots:
    void sourceThenGeneratedQuestion()
    {
        Journey journey;
        QVERIFY(journey.reachHome());
        AppUnderTest &app = journey.app;
        app.clickAt(journey.privateCard());
        QVERIFY(journey.waitForChat(QStringLiteral("journey_private_no_chat")));
        // The document bot introduces its document.
        QVERIFY(journey.waitForRequests(documentBot, 1));
        QPoint introduction;
        QVERIFY2(QTest::qWaitFor([&] {
                     introduction = journey.lastAnswerCopyButton();
                     return !introduction.isNull() && !journey.showsStopMark();
                 }, 10000),
                 "no introduction");
        app.saveScreenshot(QStringLiteral("journey_private_introduction"));

        // The two document buttons stand first in the input row: the source, then the question.
        const QRect window = journey.window();
        const int y = window.height() - 32;
        const QPoint book(journey.isArabic() ? window.width() - 24 : 24, y);
        const QPoint question(journey.isArabic() ? window.width() - 72 : 72, y);
        app.clickAt(book);
        QTRY_COMPARE_WITH_TIMEOUT(app.openedByDesktop(), QStringList{QStringLiteral("https://example.org/tolvik/study-guide.html")},
                                  10000);

        app.clickAt(question);
        QVERIFY(journey.waitForRequests(documentBot, 2));
        const QString asked = journey.askedQuestions(documentBot).last();
        QVERIFY2(asked.contains(QStringLiteral("Generate a question from the document only."))
                     && asked.endsWith(QStringLiteral("Answer in arabic language except the related text")),
                 qPrintable(asked));
        // The answer shows under the introduction, with no message of the user's before it.
        QVERIFY2(QTest::qWaitFor([&] {
                     const QPoint copy = journey.lastAnswerCopyButton();
                     return copy.y() > introduction.y() && !journey.showsStopMark();
                 }, 15000),
                 "no generated question");
        app.saveScreenshot(QStringLiteral("journey_private_question"));
        QCOMPARE(journey.copyLastAnswer(QStringLiteral("journey_private_not_copied")),
                 (QStringLiteral("Document answer: ") + asked).trimmed());
        QVERIFY(!journey.showsUserMessage());
    }
};

QTEST_MAIN(TestJourneyPrivateChat)
#include "tst_journey_private_chat.moc"
