#include "support/journey.h"

#include <QtTest>

namespace {

const QString completions = QStringLiteral("/v1/chat/completions");

// The template form, found by its accent title box in the middle of the window.
struct Form {
    int top = -1;
    int bottom = -1;
    QList<int> inputs; // vertical centres of the free-text fields, top to bottom
};

Form findForm(const AppUnderTest &app, const QRect &window)
{
    Form form;
    const int x = window.width() / 2 - 190;
    const QImage column = app.grab(QRect(x, 0, 1, window.height())).convertToFormat(QImage::Format_RGB32);
    int y = 0;
    while (y < column.height() && (column.pixel(0, y) & 0xFFFFFF) != (Colours::accent & 0xFFFFFF))
        ++y;
    if (y == column.height())
        return form;
    form.top = y;
    y += 52; // the accent line and the title box
    int inputStart = -1;
    for (; y < column.height(); ++y) {
        const QRgb p = column.pixel(0, y) & 0xFFFFFF;
        if (p == 0x1B1B1B && inputStart < 0)
            inputStart = y;
        if (p != 0x1B1B1B && inputStart >= 0) {
            form.inputs << (inputStart + y) / 2;
            inputStart = -1;
        }
        if (qRed(p) < 0x1A) { // the chat page again
            form.bottom = y;
            break;
        }
    }
    return form;
}

} // namespace

// A person picks a library category on the home screen, a template in the side menu, fills its form
// and gets an answer to the composed prompt.
class TestJourneyLibrary : public QObject {
    Q_OBJECT
private slots:
    void categoryTemplateFormAnswer()
    {
        Journey journey;
        QVERIFY(journey.reachHome());
        AppUnderTest &app = journey.app;

        // The pop-up covers its button; its first entry lies under it.
        app.clickAt(journey.categoryButton());
        QVERIFY(app.waitForColour(journey.categoryButton() + QPoint(60, -20), Colours::accent,
                                  QStringLiteral("journey_library_no_categories")));
        app.saveScreenshot(QStringLiteral("journey_library_categories"));
        app.clickAt(journey.categoryButton());
        QVERIFY(journey.waitForChat(QStringLiteral("journey_library_no_chat")));
        journey.setSideMenu(true);

        // The side menu on the start side: the category's header, then its entries 50 high.
        const QRect window = journey.window();
        const QPoint firstEntry(window.width() - window.width() / 9, 38 + 10 + 70 + 25);
        QVERIFY(app.waitForColourIn(QRect(firstEntry - QPoint(100, 12), QSize(200, 24)), Colours::accent,
                                    QStringLiteral("journey_library_no_menu")));
        app.saveScreenshot(QStringLiteral("journey_library_menu"));
        app.clickAt(firstEntry);

        Form form;
        QVERIFY2(QTest::qWaitFor([&] {
                     form = findForm(app, window);
                     return form.bottom > 0 && form.inputs.size() == 2;
                 }, 10000),
                 qPrintable(QStringLiteral("form top %1 bottom %2 fields %3").arg(form.top).arg(form.bottom).arg(form.inputs.size())));
        app.saveScreenshot(QStringLiteral("journey_library_form"));
        app.clickAt(QPoint(window.width() / 2, form.inputs[0]));
        app.typeText(QStringLiteral("rainbows"));
        app.clickAt(QPoint(window.width() / 2, form.inputs[1]));
        app.typeText(QStringLiteral("a curious ten year old"));
        app.saveScreenshot(QStringLiteral("journey_library_form_filled"));
        // Cancel, then Done, in reading order along the bottom row.
        const int done = journey.isArabic() ? window.width() / 2 - 68 : window.width() / 2 + 68;
        app.clickAt(QPoint(done, form.bottom - 26));

        QVERIFY(journey.waitForRequests(completions, 1));
        QTRY_VERIFY_WITH_TIMEOUT(!journey.askedQuestions(completions).isEmpty(), 10000);
        const QString prompt = journey.askedQuestions(completions).last();
        QVERIFY2(prompt.startsWith(QStringLiteral("اشرح لي rainbows بأسلوب مناسب لـa curious ten year old.")), qPrintable(prompt));
        QVERIFY2(!prompt.contains(QLatin1Char('#')), qPrintable(prompt));
        QVERIFY2(QTest::qWaitFor([&] { return journey.showsRegenerate(); }, 15000), "the answer did not end");
        QCOMPARE(journey.copyLastAnswer(QStringLiteral("journey_library_not_copied")), QStringLiteral("Answer: ") + prompt);
        app.saveScreenshot(QStringLiteral("journey_library_answer"));
    }
};

QTEST_MAIN(TestJourneyLibrary)
#include "tst_journey_library.moc"
