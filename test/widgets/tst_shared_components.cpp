/*
 * Exercises the small widgets and tables that several screens share: dialog descriptions, the
 * asset table, the drawn name, the text labels, the icon button and the window buttons. Most tests
 * build a ScreenHarness in a chosen language, create the widget from its scope and compare what
 * the widget reports or paints. Language changes go through the harness or the toolkit
 * translations while the widget is alive, and the tests then poll until the change arrives. Clicks
 * on the window buttons end in a fake window manager, whose call list is the evidence.
 */
#include "components/icon_button.h"
#include "components/modal_dialog.h"
#include "config/lang/toolkit_translations.h"
#include "components/text_costom.h"
#include "config/assets/asset_bundle.h"
#include "core/custom_text/app_text.h"
#include "core/rensko_name/rensko_name.h"
#include "feature/home/view/components/windows_button.h"
#include "support/screen_harness.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QtTest>

// The tests share no members, so each can run alone and in any order. A slot ending in _data fills
// the table for the slot of the same name, which then runs once per row.
class TestSharedComponents : public QObject {
    Q_OBJECT

    // Renders the widget on a dark page of the given direction.
    static QImage render(QWidget *widget, Qt::LayoutDirection direction)
    {
        // Lives on the stack and becomes the widget's parent for the duration of the picture, so
        // the widget must be handed back before this function returns.
        QWidget page;
        page.setLayoutDirection(direction);
        auto *layout = new QHBoxLayout(&page);
        layout->setContentsMargins(0, 0, 0, 0);
        widget->setParent(&page);
        layout->addWidget(widget);
        page.setStyleSheet(QStringLiteral("background: #121212"));
        // Takes the larger of hint and minimum in each dimension. A plain widget without a layout
        // has a hint of -1x-1, which would otherwise leave the page too small to show it.
        page.resize(widget->sizeHint().expandedTo(widget->minimumSize()));
        page.show();
        QImage image = page.grab().toImage();
        // A QWidget deletes its children when it is destroyed, so without this the caller's
        // pointer would dangle. The caller owns the widget again afterwards.
        widget->setParent(nullptr);
        return image;
    }

private slots:
    // The toolkit names a dialog's kind in the interface language, Twi included, and follows a change at once.
    void dialogsAreNamedInTheToolkitLanguage_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("alert");
        QTest::newRow("tw") << QStringLiteral("tw") << QStringLiteral("Akonta") << QStringLiteral("Ankasa");
        QTest::newRow("en") << QStringLiteral("en") << QStringLiteral("dialog") << QStringLiteral("alert message");
        QTest::newRow("tr") << QStringLiteral("tr") << QStringLiteral("iletişim kutusu") << QStringLiteral("uyarı iletisi");
    }
    void dialogsAreNamedInTheToolkitLanguage()
    {
        QFETCH(QString, lang);
        QFETCH(QString, dialog);
        QFETCH(QString, alert);
        QWidget owner;
        ToolkitTranslations toolkit;
        // Arabic is none of the row languages, so every row makes a real change from a known
        // start.
        toolkit.apply(QStringLiteral("ar"));
        auto *plain = new ModalDialog(&owner);
        auto *warning = new ModalDialog(&owner);
        // Only the second dialog is an alert; the pair shows that the two kinds get different
        // words in the same language.
        warning->setAlert(true);
        QCOMPARE(plain->accessibleDescription(), QStringLiteral("حواريّ"));
        toolkit.apply(lang);
        // Polls because the new text may need the event loop to arrive. Once the plain dialog has
        // it, the alert is compared without waiting.
        QTRY_COMPARE(plain->accessibleDescription(), dialog);
        QCOMPARE(warning->accessibleDescription(), alert);
    }

    void assetTableNamesBundledFiles()
    {
        ScreenHarness h;
        AppAssets &assets = h.scope().appAssets();
        // Compares addresses, not contents: the scope must hand out one table, not a fresh one per
        // call.
        QCOMPARE(&assets, &h.scope().appAssets());
        QCOMPARE(assets.fonts.raleway, QStringLiteral("Raleway"));
        QCOMPARE(assets.fonts.myriadPro, QStringLiteral("Myriad Pro"));
        QCOMPARE(assets.fonts.gotham, QStringLiteral("Gotham font"));
        const AppImage &i = assets.images;
        // The first path that cannot be read ends the test, and the message names that path.
        for (const QString &path : {i.backgroundImage, i.logoSvg, i.iconLight, i.iconYellow, i.personIcon,
                                    i.yellowSmallIcon, i.homeLogo, i.companyLogoSvg, i.logoWithTmSvg,
                                    i.logoWithoutTmSvg, i.generateQuestionSvg, i.bookSvg})
            QVERIFY2(AssetBundle::read(path).has_value(), qPrintable(path));
    }

    void renskoNameIsNeverMirrored()
    {
        ScreenHarness h(QStringLiteral("ar"));
        auto *rtl = new RenskoName(h.scope());
        QCOMPARE(rtl->size(), QSize(320, 90));
        const QImage arabic = render(rtl, Qt::RightToLeft);
        // Built in the same Arabic scope as the first one, so the direction of the page is the
        // only difference between the two pictures.
        auto *ltr = new RenskoName(h.scope());
        const QImage english = render(ltr, Qt::LeftToRight);
        QCOMPARE(arabic, english);
        // The logo reads from its left edge: ink there, none in the mirrored place.
        const QImage mirrored = english.mirrored(true, false);
        // Guards the comparison above: if the picture were symmetric, a mirrored drawing would
        // pass it unnoticed.
        QVERIFY(arabic != mirrored);
        // render() left both without a parent, so nothing else deletes them.
        delete rtl;
        delete ltr;
    }

    void appTextDefaultsAndBold()
    {
        ScreenHarness h(QStringLiteral("en"));
        // Leaves out size, colour and weight, so the checks below pin the defaults: 15 pixels,
        // white, normal.
        AppText plain(h.scope(), QStringLiteral("Hello"));
        QCOMPARE(plain.font().pixelSize(), 15);
        QCOMPARE(plain.palette().color(QPalette::WindowText), QColor(Qt::white));
        QCOMPARE(plain.font().weight(), QFont::Normal);
        QCOMPARE(plain.font().family(), QStringLiteral("Gotham font"));
        // QColor built from a plain RGB number ignores the top byte, so the colour is opaque with
        // red 251, green 169 and blue 25.
        AppText bold(h.scope(), QStringLiteral("Hello"), 18, QColor(0xFFFBA919), true);
        QCOMPARE(bold.font().pixelSize(), 18);
        QCOMPARE(bold.font().weight(), QFont::Bold);
        QCOMPARE(bold.palette().color(QPalette::WindowText), QColor(0xFFFBA919));
    }

    void languageChangeMovesAppTextButNotTextCustom()
    {
        ScreenHarness h(QStringLiteral("en"));
        QWidget page;
        // The two nullopt values keep the default size and colour, while bold is set so that its
        // survival across a font change can be checked.
        auto *appText = new AppText(h.scope(), QStringLiteral("x"), std::nullopt, std::nullopt, true, &page);
        auto *custom = new TextCustom(QStringLiteral("Product by"), &page);
        QCOMPARE(custom->font().family(), QStringLiteral("Raleway"));
        QCOMPARE(custom->font().pixelSize(), 10);
        QCOMPARE(custom->palette().color(QPalette::WindowText), QColor(Qt::white));

        h.setLang(QStringLiteral("ar"));
        // The family follows the language, from Gotham in English to Raleway in Arabic, and the
        // bold weight must be carried over to the new family.
        QTRY_COMPARE(appText->font().family(), QStringLiteral("Raleway"));
        QCOMPARE(appText->font().weight(), QFont::Bold);
        h.setLang(QStringLiteral("tr"));
        QTRY_COMPARE(appText->font().family(), QStringLiteral("Gotham font"));
        // Checked only after the other label has changed, which proves that the language change
        // was already delivered when this one stayed as it was.
        QCOMPARE(custom->font().family(), QStringLiteral("Raleway"));
        h.setLang(QStringLiteral("tw"));
        // For Twi the expected family is the platform's general font, which differs between
        // machines and is therefore asked for at run time.
        QTRY_COMPARE(appText->font().family(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
        QCOMPARE(custom->font().family(), QStringLiteral("Raleway"));
    }

    void iconButtonRunsItsAction()
    {
        int taps = 0;
        CustomIconButton button(AppIcon::info, [&taps] { ++taps; });
        button.show();
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(taps, 1);
        // The icon is drawn in white.
        const QImage image = button.grab().toImage();
        bool white = false;
        // Both loop conditions test the flag, so the search stops at the first pixel that is
        // exactly white; blended edge pixels do not count.
        for (int y = 0; y < image.height() && !white; ++y)
            for (int x = 0; x < image.width() && !white; ++x)
                white = image.pixelColor(x, y) == QColor(Qt::white);
        QVERIFY(white);
    }

    void windowButtonsAskTheWindowManager()
    {
        ScreenHarness h(QStringLiteral("ar"));
        WindowsButton buttons(h.scope(), true);
        buttons.show();
        // Drops whatever was recorded while the buttons were built and shown, leaving the two
        // clicks alone in the list.
        h.fakes.windowManager->calls.clear();
        QTest::mouseClick(buttons.minimizeButton(), Qt::LeftButton);
        QTest::mouseClick(buttons.closeButton(), Qt::LeftButton);
        QCOMPARE(h.fakes.windowManager->calls, (QStringList{"minimize", "close"}));
    }

    void windowButtonsOrder_data()
    {
        // With isLtr true the order is pinned and minimize comes first in both languages. With
        // false it follows the language, so only the Arabic row expects close first.
        QTest::addColumn<QString>("lang");
        QTest::addColumn<bool>("isLtr");
        QTest::addColumn<bool>("minimizeFirst");
        QTest::newRow("arabic, pinned") << "ar" << true << true;
        QTest::newRow("arabic, following") << "ar" << false << false;
        QTest::newRow("english, pinned") << "en" << true << true;
        QTest::newRow("english, following") << "en" << false << true;
    }
    void windowButtonsOrder()
    {
        QFETCH(QString, lang);
        QFETCH(bool, isLtr);
        QFETCH(bool, minimizeFirst);
        ScreenHarness h(lang);
        QWidget page;
        auto *layout = new QHBoxLayout(&page);
        auto *buttons = new WindowsButton(h.scope(), isLtr);
        layout->addWidget(buttons);
        page.show();
        // The positions mean something only after the page has been shown and laid out.
        QTRY_VERIFY(buttons->minimizeButton()->isVisible());
        const int minimizeX = buttons->minimizeButton()->x();
        const int closeX = buttons->closeButton()->x();
        // x grows to the right whatever the layout direction. In the row "arabic, following" close
        // has the smaller x, the comparison gives false, and false is what the row expects.
        QCOMPARE(minimizeX < closeX, minimizeFirst);
    }
};

QTEST_MAIN(TestSharedComponents)
#include "tst_shared_components.moc"
