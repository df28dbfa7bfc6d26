#include "support/journey.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

// Shows the smart chat in the current language, then comes back home.
bool visitChat(Journey &journey, const QString &lang)
{
    AppUnderTest &app = journey.app;
    app.clickAt(journey.smartCard());
    if (!journey.waitForChat(QStringLiteral("journey_lang_no_chat_") + lang))
        return false;
    if (!QTest::qWaitFor([&] { return journey.showsRegenerate(); }, 15000)) {
        app.saveScreenshot(QStringLiteral("journey_lang_no_introduction_") + lang);
        return false;
    }
    app.saveScreenshot(QStringLiteral("journey_lang_chat_") + lang);
    app.clickAt(journey.backArrow());
    // The new home screen finds the library loaded and shows its categories again.
    return app.waitForColour(journey.footBarSpot(), Colours::footBar, QStringLiteral("journey_lang_not_home_") + lang)
        && journey.waitForCategories(QStringLiteral("journey_lang_no_categories_") + lang);
}

} // namespace

// A person switches the interface through every language the menu offers and back, visiting home and chat.
class TestJourneyLanguages : public QObject {
    Q_OBJECT
private slots:
    void throughEveryOfferedLanguageAndBack()
    {
        Journey journey;
        QVERIFY(journey.reachHome());
        AppUnderTest &app = journey.app;
        app.saveScreenshot(QStringLiteral("journey_lang_home_ar"));
        QVERIFY(visitChat(journey, QStringLiteral("ar")));

        // The menu opens on an arc from the switcher's corner: away from the corner first, then straight up.
        struct Step {
            QString lang;
            QPoint item; // offset of the chosen item from the switcher
            QString library;
            int loads;
        };
        const QList<Step> steps{
            {QStringLiteral("en"), QPoint(-50, 0), QStringLiteral("/web/Data/rensko.json"), 1},   // from ar: EN, TR
            {QStringLiteral("tr"), QPoint(50, 0), QStringLiteral("/web/Data/rensko_tr.json"), 1}, // from en: AR, TR
            {QStringLiteral("ar"), QPoint(0, -50), QStringLiteral("/web/Data/rensko_ar.json"), 2}, // from tr: AR, EN
        };
        QString from = QStringLiteral("ar");
        for (const Step &step : steps) {
            const QPoint item = journey.languageSwitcher() + step.item;
            app.clickAt(journey.languageSwitcher());
            QVERIFY(app.waitForColour(item + QPoint(0, 12), Colours::languageItem,
                                      QStringLiteral("journey_lang_no_menu_") + from));
            app.saveScreenshot(QStringLiteral("journey_lang_menu_") + from);
            app.clickAt(item);
            journey.setArabic(step.lang == QLatin1String("ar"));
            QVERIFY2(journey.waitForLibrary(step.library, step.loads), qPrintable(step.lang));
            app.saveScreenshot(QStringLiteral("journey_lang_home_") + step.lang + (step.lang == QLatin1String("ar") ? QStringLiteral("_again") : QString()));
            if (step.lang != QLatin1String("ar"))
                QVERIFY2(visitChat(journey, step.lang), qPrintable(step.lang));
            from = step.lang;
        }

        QFile box(app.dataFolder() + QStringLiteral("/appConfig.json"));
        QVERIFY2(box.open(QIODevice::ReadOnly), qPrintable(box.fileName()));
        QCOMPARE(QJsonDocument::fromJson(box.readAll()).object().value(QStringLiteral("langKey")).toString(), QStringLiteral("ar"));
    }
};

QTEST_MAIN(TestJourneyLanguages)
#include "tst_journey_languages.moc"
