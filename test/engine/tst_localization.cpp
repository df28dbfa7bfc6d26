/*
 * Checks the app's texts in its four interface languages, the choice of a value by language code,
 * the Twi replacements for Qt's own strings, and the names of the chat languages. Unknown codes
 * are treated in two ways: looking up a message set gives a null result, while choosing a value
 * falls back to Arabic. The tests are independent and can run in any order.
 */
#include "app_localizations_generated.h"
#include "config/enum/lang_chat.h"
#include "config/extension/context_extension.h"
#include "config/lang/material_localization_tw.h"

#include <QtTest>

class TestLocalization : public QObject {
    Q_OBJECT
private slots:
    void lookupGivesTheSetOfEachLanguage()
    {
        for (const QString &code : {QStringLiteral("ar"), QStringLiteral("en"), QStringLiteral("tr"), QStringLiteral("tw")})
            QCOMPARE(lookupAppLocalizations(code)->localeName(), code);
        // Callers have to test the result before use, since there is no default set for an unknown
        // code.
        QVERIFY(!lookupAppLocalizations(QStringLiteral("fr")));
    }

    void messagesAreThoseOfTheLanguage()
    {
        QCOMPARE(lookupAppLocalizations(QStringLiteral("en"))->somethingWentWrong(),
                 QStringLiteral("Something went wrong ,please try again"));
        QCOMPARE(lookupAppLocalizations(QStringLiteral("ar"))->noInternetConnection(),
                 QStringLiteral("لا يوجد اتصال بالإنترنت"));
        QCOMPARE(lookupAppLocalizations(QStringLiteral("tr"))->noInternetConnection(), QStringLiteral("İnternet bağlantısı yok"));
        QCOMPARE(lookupAppLocalizations(QStringLiteral("tw"))->noInternetConnection(), QStringLiteral("Eni nwonwa"));
        // The argument is placed inside the sentence, not added at its end.
        QCOMPARE(lookupAppLocalizations(QStringLiteral("en"))->fileExtracted(QStringLiteral("tolvik")),
                 QStringLiteral("Extraction of the file tolvik is complete"));
    }

    void valueByLanguageFallsBackToArabic_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("expected");
        QTest::newRow("ar") << "ar" << 1;
        QTest::newRow("en") << "en" << 2;
        QTest::newRow("tr") << "tr" << 3;
        QTest::newRow("tw") << "tw" << 4;
        QTest::newRow("unforeseen") << "de" << 1;
        QTest::newRow("empty") << "" << 1;
    }
    void valueByLanguageFallsBackToArabic()
    {
        QFETCH(QString, code);
        QFETCH(int, expected);
        // The four values stand for Arabic, English, Turkish and Twi, in that order. So "tr" picks
        // 3, while "de" and an empty code pick 1, the Arabic value.
        QCOMPARE(ContextExtension::valueForLang(code, 1, 2, 3, 4), expected);
    }

    void twiToolkitTextsAnswerQtsOwnStrings()
    {
        MaterialLocalizationKaDelegate twi;
        // The first argument is the Qt class that asks and the second is its English text. The '&'
        // that marks a shortcut key is part of the text looked up, but the Twi answer carries
        // none.
        QCOMPARE(twi.translate("QLineEdit", "&Copy"), QStringLiteral("Nkyɛ"));
        QCOMPARE(twi.translate("QWidgetTextControl", "Cu&t"), QStringLiteral("tuntum"));
        QCOMPARE(twi.translate("QLineEdit", "Delete"), QStringLiteral("Pepa"));
        // When a translator has no result, Qt goes on to show the source text.
        QCOMPARE(twi.translate("QLineEdit", "Select All"), QString()); // stays English
        QCOMPARE(twi.translate("QSpiAccessibleBridge", "dialog"), QStringLiteral("Akonta"));
        QCOMPARE(twi.translate("QSpiAccessibleBridge", "alert message"), QStringLiteral("Ankasa"));
        const MaterialLocalizationTW texts;
        QCOMPARE(texts.bottomSheetLabel, QStringLiteral("Nkɔmbɔtɔ Dwuma"));
        QVERIFY(MaterialLocalizationKaDelegate::isSupported(QStringLiteral("tw")));
        QVERIFY(!MaterialLocalizationKaDelegate::isSupported(QStringLiteral("en")));
    }

    void langChatNamesRoundTrip()
    {
        // The loop below sees only what the list contains, so the count is what reveals a language
        // missing from it.
        QCOMPARE(allLangChat.size(), 11u);
        for (LangChat lang : allLangChat)
            QCOMPARE(langChatFromName(langChatName(lang)), std::optional<LangChat>(lang));
        QCOMPARE(langChatName(LangChat::ur), QStringLiteral("ur"));
        QVERIFY(!langChatFromName(QStringLiteral("xx")));
    }
};

QTEST_GUILESS_MAIN(TestLocalization)
#include "tst_localization.moc"
