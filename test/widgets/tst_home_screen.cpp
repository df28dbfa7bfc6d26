#include "config/routes/generate_routes.h"
#include "core/change_lang/change_lang_switcher.h"
#include "feature/home/bloc/home_cubit.h"
#include "feature/home/view/components/app_bar_home.h"
#include "feature/home/view/components/bottom_app_bar_home.h"
#include "feature/home/view/components/card_section.h"
#include "feature/home/view/components/card_with_custom_library.h"
#include "feature/home/view/components/cards_home.h"
#include "feature/home/view/components/popup_menu_item_root.h"
#include "feature/home/view/components/radial_lang_menu.h"
#include "feature/home/view/components/windows_button.h"
#include "feature/home/view/dialogs/about_app_dialog.h"
#include "feature/home/view/dialogs/licences_dialog.h"
#include "feature/home/view/dialogs/dialog_loading.h"
#include "feature/home/view/dialogs/download_dialog.h"
#include "feature/home/view/dialogs/error_dialog.h"
#include "feature/home/view/dialogs/update_dialog.h"
#include "feature/home/view/dialogs/update_icon_button.h"
#include "feature/home/view/dialogs/dialog_text_button.h"
#include "core/update/auto_update_cubit.h"
#include "feature/home/view/home.h"
#include "feature/home/view/home_windows.h"
#include "components/button_cancel_and_done.h"
#include "components/icon_button.h"
#include "support/screen_harness.h"
#include "support/stand_in.h"
#include "support/update_test_support.h"

#include <QAccessible>
#include <QDate>
#include <QJsonObject>
#include <QPointer>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

namespace {

// withUpdates: the stand-in also plays the update server, which offers a new version.
QByteArray configFor(const StandIn &standIn, bool withUpdates)
{
    // The place of each optional line decides which group it falls into: this one begins with a
    // line break because it continues [servers], while the publisher line ends with one because it
    // closes [secrets] ahead of [maker]. Without updates both are empty and the two keys are
    // absent.
    const QByteArray updates = withUpdates ? "\nupdateBaseUrl=" + standIn.baseUrl().toUtf8() : QByteArray();
    const QByteArray publisher = withUpdates ? "updatePublisherIdentity=" + testPublisherIdentity().toUtf8() + "\n" : QByteArray();
    return "[servers]\ncontentBaseUrl=" + standIn.baseUrl().toUtf8() + updates +
           "\n[secrets]\nlibraryCipherKey=tolvik-demo-library-cipher-key32\nlibraryCipherIv=tolvik-demo-iv16\n" + publisher +
           "[maker]\nname=Nordvik Studio\nwebAddress=https://nordvik.example\n"
           "rightsNotice=© Nordvik Studio. All rights reserved.\nprivacyPage=https://nordvik.example/Privacy-Policy\n"
           "supportEmail=help@nordvik.example\n";
}

// The app on the home screen; "/ChatGPT" opens a blank page that keeps its arguments.
struct HomeHarness {
    // Builds the app, opens the home screen and shows the window, but does not wait for the
    // library. Tests that need the categories call waitLoaded() next; those that look at the
    // loading or error dialog go on from here.
    HomeHarness(StandIn &standIn, const QString &lang, QSize size = {1280, 800}, bool withUpdates = false)
        : h(lang,
            [this](const RouteSettings &settings, AppContext &context) -> QWidget * {
                // The chat route is caught before the app's own routes, so no chat screen is built
                // and each opening leaves one entry in chatArguments.
                if (settings.name == QLatin1String("/ChatGPT")) {
                    chatArguments << settings.arguments;
                    return new QWidget;
                }
                return GenerateAppRouts::onGenerateRoute(settings, context);
            },
            size, configFor(standIn, withUpdates))
    {
        h.app->navigator().pushNamed(QStringLiteral("/home_screen"));
        h.app->show();
        // The cast gives null if another page is on top.
        home = qobject_cast<HomeScreen *>(h.app->navigator().currentWidget());
    }
    bool waitLoaded()
    {
        // Both conditions are needed, as the state alone does not say that the dialog has gone.
        // With updates on, an offer may lie over the loaded screen and keep this from succeeding,
        // so the tests with updates wait for the dialog they expect instead.
        return QTest::qWaitFor([this] { return home->homeCubit().state().dialogType == DialogType::loaded
                                             && !home->topDialog(); }, 8000);
    }
    CardsHome *cards() const { return home->windows()->cards(); }
    BottomAppBarHome *bottomBar() const { return home->windows()->bottomBar(); }

    // Declared before h on purpose: members are created in this order and destroyed in reverse, so
    // the list exists for as long as the route callback inside h can write to it.
    QList<QVariantMap> chatArguments;
    ScreenHarness h;
    HomeScreen *home = nullptr;
};

int requestsFor(StandIn &standIn, const QString &path)
{
    // Counts the recorded requests whose path is exactly the given one. The comparison yields a
    // bool, which adds 1 or 0.
    int count = 0;
    for (const QJsonValue &request : standIn.requests())
        count += request.toObject().value(QStringLiteral("path")).toString() == path;
    return count;
}

void click(QWidget *widget, QPoint at = {})
{
    // A null point means the centre of the widget. QPoint(0, 0) counts as null too, so the top
    // left pixel cannot be asked for.
    QTest::mouseClick(widget, Qt::LeftButton, {}, at.isNull() ? widget->rect().center() : at);
}

} // namespace

// Holds the one server that the tests share; each test creates its own HomeHarness around it.
class TestHomeScreen : public QObject {
    Q_OBJECT
    std::unique_ptr<StandIn> standIn;

private slots:
    void initTestCase()
    {
        // Started once for the whole run. If it does not come up, the failure here keeps Qt Test
        // from running the tests that depend on it.
        standIn = std::make_unique<StandIn>();
        QVERIFY(standIn->isRunning());
    }
    // Runs before every test and before every data row, so a fault set by one does not reach the
    // next.
    void init() { standIn->reset(); }

    void opensWithTheLoadingDialogThenTheCategories_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::newRow("ar") << "ar";
        QTest::newRow("en") << "en";
        QTest::newRow("tr") << "tr";
        QTest::newRow("tw") << "tw";
    }
    void opensWithTheLoadingDialogThenTheCategories()
    {
        // The category button must stay hidden while the library loads and appear once it is
        // there. The first check comes before the event loop has run in this test, the last one
        // after waitLoaded().
        QFETCH(QString, lang);
        HomeHarness app(*standIn, lang);
        QVERIFY(app.home);
        CardWithCustomLibrary *smart = app.cards()->smartCard();
        QVERIFY(!smart->menuButton()->isVisible());
        // The cast of a missing or different dialog gives null, so the wait simply goes on until
        // the loading dialog is on top.
        QTRY_VERIFY(qobject_cast<DialogLoading *>(app.home->topDialog()));
        if (lang == QLatin1String("ar") || lang == QLatin1String("en"))
            QVERIFY(ScreenHarness::saveScreenshot(app.h.app.get(), QStringLiteral("home_loading_") + lang));
        QVERIFY(app.waitLoaded());
        QVERIFY(smart->menuButton()->isVisible());
        QVERIFY(ScreenHarness::saveScreenshot(app.h.app.get(), QStringLiteral("home_") + lang));
    }

    void barsKeepTheirSides_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<bool>("mirrored");
        QTest::addColumn<QStringList>("offered");
        // The offered codes leave out the current language and Twi; a screen that is itself in Twi
        // therefore offers three.
        QTest::newRow("ar") << "ar" << true << QStringList{"en", "tr"};
        QTest::newRow("en") << "en" << false << QStringList{"ar", "tr"};
        QTest::newRow("tr") << "tr" << false << QStringList{"ar", "en"};
        QTest::newRow("tw") << "tw" << false << QStringList{"ar", "en", "tr"};
    }
    void barsKeepTheirSides()
    {
        // Compares the places of the controls in each language: the top bar is the same in all of
        // them, while the foot bar and the language menu change sides in Arabic.
        QFETCH(QString, lang);
        QFETCH(bool, mirrored);
        QFETCH(QStringList, offered);
        HomeHarness app(*standIn, lang);
        QVERIFY(app.waitLoaded());
        // The fixed numbers below belong to the harness's default window of 1280 by 800.
        const int width = app.home->width();
        QCOMPARE(width, 1280);

        // Top bar: logo left, window buttons right, whatever the language.
        AppBarHome *bar = app.home->windows()->appBar();
        QCOMPARE(bar->geometry(), QRect(0, 0, width, 45));
        QVERIFY(bar->logo()->geometry().right() < width / 2);
        QCOMPARE(bar->logo()->width(), 120);
        WindowsButton *buttons = bar->windowsButton();
        QVERIFY(buttons->geometry().left() > width / 2);
        QVERIFY(buttons->minimizeButton()->x() < buttons->closeButton()->x());

        // Foot bar: mirrored in Arabic.
        BottomAppBarHome *foot = app.bottomBar();
        QCOMPARE(foot->geometry(), QRect(0, 800 - 50, width, 50));
        const int switcherX = foot->switcher()->geometry().center().x();
        const int aboutX = foot->aboutButton()->geometry().center().x();
        // In Arabic the switcher lies in the right half with the about button to its left; in the
        // other languages both comparisons turn round. The distance between the centres is 100
        // either way, hence the absolute value.
        QCOMPARE(switcherX > width / 2, mirrored);
        QCOMPARE(aboutX < switcherX, mirrored);
        QCOMPARE(qAbs(aboutX - switcherX), 50 + 50);
        QCOMPARE(foot->webAddress()->text(), QStringLiteral("https://nordvik.example"));
        // The year is added by the app, so the expected text is built from today's date.
        QCOMPARE(foot->rightsNotice()->text(),
                 QStringLiteral("© Nordvik Studio. All rights reserved. ") + QString::number(QDate::currentDate().year()));
        QCOMPARE(foot->rightsNotice()->font().family(), QStringLiteral("Myriad Pro"));
        QCOMPARE(foot->rightsNotice()->font().pixelSize(), 11);

        // The language menu sits in the foot bar's start corner and offers neither the current language nor Twi.
        RadialLangMenu *menu = app.home->langMenu();
        QCOMPARE(menu->anchoredRight(), mirrored);
        // The toggle and the switcher have different parents, so both centres are converted to the
        // home screen's coordinates first. They should coincide; two pixels are allowed for
        // rounding.
        const QPoint toggle = menu->mapTo(app.home, menu->toggleButton()->geometry().center());
        const QPoint switcher = foot->mapTo(app.home, foot->switcher()->geometry().center());
        QVERIFY2((toggle - switcher).manhattanLength() <= 2, qPrintable(QStringLiteral("%1,%2 vs %3,%4").arg(toggle.x()).arg(toggle.y()).arg(switcher.x()).arg(switcher.y())));
        click(foot->switcher());
        QVERIFY(menu->isOpen());
        QStringList codes;
        for (RadialLangItem *item : menu->items())
            codes << item->code();
        QCOMPARE(codes, offered);
        // The entries' places are measured once the animation has stopped, since they may still be
        // moving before that.
        QTRY_COMPARE(menu->animation().state(), QAbstractAnimation::Stopped);
        for (RadialLangItem *item : menu->items()) {
            const QPointF centre = menu->mapTo(app.home, item->geometry().center());
            // The entries lie on a circle around the toggle. Widget positions are whole pixels, so
            // the distance may be off by up to 2.
            QVERIFY(qAbs(QLineF(centre, toggle).length() - RadialLangMenu::radius) <= 2);
            QVERIFY(item->isVisible());
        }
        if (lang == QLatin1String("ar") || lang == QLatin1String("en"))
            QVERIFY(ScreenHarness::saveScreenshot(app.h.app.get(), QStringLiteral("home_language_menu_") + lang));
        click(menu->toggleButton());
        // The menu counts as closed at once, but its entries are hidden only by the time the
        // animation has ended, so that is waited for first.
        QVERIFY(!menu->isOpen());
        QTRY_COMPARE(menu->animation().state(), QAbstractAnimation::Stopped);
        for (RadialLangItem *item : menu->items())
            QVERIFY(!item->isVisible());
    }

    void cardWidthFollowsTheWindow_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<double>("cardWidth");
        QTest::addColumn<bool>("covers");
        // A card takes two sevenths of the window: 800 * 2 / 7 is 228.57 and 1400 * 2 / 7 is 400.
        QTest::newRow("800") << 800 << 228.57 << false;
        QTest::newRow("1400") << 1400 << 400.0 << true;
    }
    void cardWidthFollowsTheWindow()
    {
        // Checks card size and picture placement in a narrow and a wide window, for both cards.
        QFETCH(int, windowWidth);
        QFETCH(double, cardWidth);
        QFETCH(bool, covers);
        HomeHarness app(*standIn, QStringLiteral("en"), {windowWidth, 800});
        QVERIFY(app.waitLoaded());
        for (CardSection *card : {app.cards()->smartCard()->card(), app.cards()->privateCard()}) {
            // The expected width in the table is rounded to two decimals, so an exact comparison
            // would fail.
            QVERIFY(qAbs(card->cardWidth() - cardWidth) < 0.01);
            QCOMPARE(card->imageCovers(), covers);
            // The space around the picture goes with the way it is fitted: 40 when it covers its
            // box, 8 when it is shown whole.
            QCOMPARE(card->imageMargin(), covers ? 40 : 8);
            const QRectF box = card->imageBox();
            const QRectF image = card->imageRect();
            // The two ways are opposite containments: a covering picture reaches past the box on
            // its sides, a whole one stays inside it, with half a pixel allowed for rounding.
            if (covers) // fills the box and is cropped to it
                QVERIFY(image.contains(box));
            else // whole and centred
                QVERIFY(box.adjusted(-0.5, -0.5, 0.5, 0.5).contains(image));
            QVERIFY(qAbs(image.center().x() - box.center().x()) < 0.5);
        }
        CardSection *smart = app.cards()->smartCard()->card();
        // The height follows from the width: 1.22 * 400 is 488, and 1.22 * 228.57 is 278.86,
        // rounded to 279.
        QCOMPARE(smart->height(), qRound(1.22 * cardWidth));
        QCOMPARE(app.cards()->height(), 800 - 200);
        QVERIFY(ScreenHarness::saveScreenshot(app.h.app.get(), QStringLiteral("home_en_%1").arg(windowWidth)));
    }

    void categoriesOpenTheChat_data()
    {
        // The keyboard test below uses these rows too, so a change here affects both.
        QTest::addColumn<QString>("lang");
        QTest::newRow("ar") << "ar";
        QTest::newRow("en") << "en";
    }
    void categoriesOpenTheChat()
    {
        // Opens the category list with the mouse, checks its entries and its place, then picks the
        // last one and looks at what the chat page was given.
        QFETCH(QString, lang);
        HomeHarness app(*standIn, lang);
        QVERIFY(app.waitLoaded());
        CardWithCustomLibrary *smart = app.cards()->smartCard();
        click(smart->menuButton());
        // There is no popup object until the button has been pressed, so the pointer is tested
        // before its visibility.
        QTRY_VERIFY(smart->popup() && smart->popup()->isVisible());
        const QStringList names = app.home->homeCubit().state().dataInPopupMenu;
        const QList<PopupMenuItemRoot *> entries = smart->popup()->entries();
        // Guards the loop below, which uses one index for both lists.
        QCOMPARE(entries.size(), names.size());
        for (int i = 0; i < entries.size(); ++i) {
            QCOMPARE(entries[i]->name(), names[i]);
            QCOMPARE(entries[i]->isLast(), i == entries.size() - 1);
            QCOMPARE(entries[i]->width(), 250);
        }
        // The list opens 90 to the right of the button (its right edge, right to left), within the window.
        const QRect button(smart->menuButton()->mapToGlobal(QPoint(0, 0)), smart->menuButton()->size());
        const QRect popup = smart->popup()->geometry();
        const QRect window = app.h.app->geometry();
        // In Arabic the right edges are compared, and the list is held 8 pixels inside the
        // window's right edge if 90 pixels past the button would reach further.
        if (lang == QLatin1String("ar"))
            QCOMPARE(popup.right(), std::min(button.right() + 90, window.right() - 8));
        else
            QCOMPARE(popup.left(), button.left() + 90);
        QVERIFY(window.contains(popup));
        QTest::mouseMove(entries.first());
        QTRY_VERIFY(entries.first()->isEnter());
        QVERIFY(ScreenHarness::saveScreenshot(app.h.app.get(), QStringLiteral("home_categories_") + lang));

        FakeWindowManager &wm = *app.h.fakes.windowManager;
        // Emptied here so that the first recorded call is one caused by the click.
        wm.calls.clear();
        click(entries.last());
        QTRY_COMPARE(app.chatArguments.size(), 1);
        // value(0) gives an empty string when nothing was recorded, so the comparison fails with a
        // message instead of reading past the end.
        QCOMPARE(wm.calls.value(0), QStringLiteral("maximize"));
        // The whole map is compared, so an additional argument would fail as well as a missing
        // one.
        QCOMPARE(app.chatArguments[0], (QVariantMap{{"isPrivate", false}, {"isCustomLibrary", true},
                                                    {"massageCustomLibrary", names.last()}}));
        QTRY_COMPARE(app.home->homeCubit().state().dataSend, (QVariantMap{{"close", true}}));
    }

    void categoryMenuWorksByKeyboard_data() { categoriesOpenTheChat_data(); }
    void categoryMenuWorksByKeyboard()
    {
        // Goes through the menu without a mouse: opened with the space bar, walked with the
        // arrows, Home and End, left with Escape, then opened again and chosen through the
        // accessibility interface.
        QFETCH(QString, lang);
        HomeHarness app(*standIn, lang);
        QVERIFY(app.waitLoaded());
        CardWithCustomLibrary *smart = app.cards()->smartCard();
        const QStringList names = app.home->homeCubit().state().dataInPopupMenu;
        // The moves below visit index 2 on the way, which needs at least three entries.
        QVERIFY(names.size() >= 3);
        smart->menuButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(smart->menuButton(), Qt::Key_Space);
        QTRY_VERIFY(smart->popup() && smart->popup()->isVisible());
        const QList<PopupMenuItemRoot *> entries = smart->popup()->entries();
        // Gives the index of the entry that has the focus, or -1 if none has it.
        auto focused = [&entries] {
            for (int i = 0; i < entries.size(); ++i)
                if (entries[i]->hasFocus())
                    return i;
            return -1;
        };
        // Opening the menu puts the focus on its first entry; the moves start from there.
        QTRY_COMPARE(focused(), 0);
        const int last = int(entries.size()) - 1;
        // Each pair is a key and the index it must lead to from where the previous one ended. Both
        // ends wrap: Down on the last entry goes to 0 and Up on entry 0 goes to the last. With
        // four categories the way is 0, 1, 2, 1, 3, 0, 3, 0.
        const QList<QPair<Qt::Key, int>> moves{{Qt::Key_Down, 1}, {Qt::Key_Down, 2}, {Qt::Key_Up, 1}, {Qt::Key_End, last},
                                               {Qt::Key_Down, 0}, {Qt::Key_Up, last}, {Qt::Key_Home, 0}};
        for (const auto &[key, expected] : moves) {
            // The key is sent to the widget that has the focus now, as a real keyboard would do,
            // and not to a fixed entry.
            QTest::keyClick(QApplication::focusWidget(), key);
            QCOMPARE(focused(), expected);
        }

        // What assistive technology gets: a pop-up menu of named menu items that can be pressed.
        QAccessibleInterface *menu = QAccessible::queryAccessibleInterface(smart->popup());
        // Qt keeps and owns the interface, so the test does not delete it.
        QVERIFY(menu);
        QCOMPARE(menu->role(), QAccessible::PopupMenu);
        QAccessibleInterface *item = QAccessible::queryAccessibleInterface(entries[1]);
        QVERIFY(item);
        QCOMPARE(item->role(), QAccessible::MenuItem);
        QCOMPARE(item->text(QAccessible::Name), names[1]);
        QVERIFY(item->actionInterface());
        QVERIFY(item->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!smart->popup());
        // The offscreen platform does not hand activation back from a closed pop-up: the window's focus is read.
        QTRY_COMPARE(smart->menuButton()->window()->focusWidget(), smart->menuButton());
        // Leaving with Escape must not count as a choice.
        QVERIFY(app.chatArguments.isEmpty());

        // Opened again and pressed through the accessibility action: the category's chat opens.
        QTest::keyClick(smart->menuButton(), Qt::Key_Space);
        QTRY_VERIFY(smart->popup() && smart->popup()->isVisible());
        // The entries are read from the new popup; the list taken earlier belongs to the one that
        // was closed.
        QAccessible::queryAccessibleInterface(smart->popup()->entries()[1])->actionInterface()->doAction(
            QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(app.chatArguments.size(), 1);
        QCOMPARE(app.chatArguments[0].value(QStringLiteral("massageCustomLibrary")).toString(), names[1]);
    }

    void aNewHomeScreenFindsTheLibraryLoaded()
    {
        // Replaces the home screen with a new one in the same running app. The second screen must
        // show the categories without loading them again and must not repeat the update check.
        HomeHarness app(*standIn, QStringLiteral("en"), {1280, 800}, true);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<UpdateDialog *>(app.home->topDialog()), 8000); // checked once
        const int manifestRequests = requestsFor(*standIn, QStringLiteral("/frontend/web/tolvik.xml"));
        // The count is kept, and compared again at the end, to show that the new screen sends no
        // further request for the manifest.
        QCOMPARE(manifestRequests, 1);
        // What the chat screen's back arrow does: the whole stack becomes one new home screen.
        QVERIFY(app.h.app->navigator().pushNamedAndRemoveAll(QStringLiteral("/home_screen")));
        auto *again = qobject_cast<HomeScreen *>(app.h.app->navigator().currentWidget());
        // The old screen's pointer serves as an address to compare with; it is not followed after
        // the stack was replaced.
        QVERIFY(again && again != app.home);
        QList<DialogType> seen;
        // Connected before the event loop runs again, so the state changes made during the wait
        // below are recorded.
        connect(&again->homeCubit(), &HomeCubit::stateChanged, this,
                [&seen](const HomeState &state) { seen << state.dialogType; });
        QTRY_VERIFY(again->windows()->cards()->smartCard()->menuButton()->isVisible());
        // A single change to init, with no loading state before it, is the sign that the library
        // was taken as already present.
        QCOMPARE(seen, QList<DialogType>{DialogType::init});
        QVERIFY(!again->topDialog());
        QCOMPARE(app.h.app->navigator().count(), 1);
        QCOMPARE(requestsFor(*standIn, QStringLiteral("/frontend/web/tolvik.xml")), manifestRequests);
    }

    void aSingleCategoryHasNoDivider()
    {
        // The popup is made directly, without a home screen or the server, because the library's
        // own list is longer. With one category the only entry is first and last at once.
        ScreenHarness h(QStringLiteral("en"));
        QWidget owner;
        auto *popup = new CategoryPopup(h.scope(), {QStringLiteral("Writing")}, [](const QString &) {}, &owner);
        popup->fitHeight(800);
        popup->show();
        QCOMPARE(popup->entries().size(), 1);
        PopupMenuItemRoot *entry = popup->entries().first();
        QVERIFY(entry->isLast());
        QCOMPARE(entry->size(), QSize(250, 70));
        popup->close();
    }

    void cardsOpenTheirChats_data()
    {
        QTest::addColumn<bool>("isPrivate");
        QTest::newRow("smart assistant") << false;
        QTest::newRow("private assistant") << true;
    }
    void cardsOpenTheirChats()
    {
        // Runs the same steps for both cards; they differ in the isPrivate argument the chat
        // receives.
        QFETCH(bool, isPrivate);
        HomeHarness app(*standIn, QStringLiteral("ar"));
        QVERIFY(app.waitLoaded());
        CardSection *card = isPrivate ? app.cards()->privateCard() : app.cards()->smartCard()->card();
        click(card, QPoint(card->width() / 2, card->height() - 10));
        // Both clicks are sent before the test waits for anything. The second must not open
        // another chat, which is why the size is checked once more at the end.
        click(card, QPoint(card->width() / 2, card->height() - 10)); // before the chat appeared
        QTRY_COMPARE(app.chatArguments.size(), 1);
        // Unlike a chosen category, a card sends isCustomLibrary as false and no
        // massageCustomLibrary entry at all.
        QCOMPARE(app.chatArguments[0], (QVariantMap{{"isPrivate", isPrivate}, {"isCustomLibrary", false}}));
        QTRY_COMPARE(app.home->homeCubit().state().dataSend, (QVariantMap{{"close", true}}));
        QCOMPARE(app.chatArguments.size(), 1);
        QCOMPARE(app.h.app->navigator().count(), 2); // pushed over the home screen
    }

    void errorDialogSkipsOrRetries()
    {
        // The library request gets a reply that cannot be read as JSON. The fault must be in place
        // before the harness starts the load.
        standIn->setFault(QStringLiteral("/web/Data/"), QStringLiteral("nonjson"));
        HomeHarness app(*standIn, QStringLiteral("en"));
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<ErrorDialog *>(app.home->topDialog()), 8000);
        auto *dialog = qobject_cast<ErrorDialog *>(app.home->topDialog());
        QCOMPARE(dialog->size(), QSize(400, 200));
        // The parts of the dialog are found by object name, so renaming those objects breaks this
        // test.
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("errorMessage"))->text(),
                 QStringLiteral("Unable to load data. Please verify your internet connection and try again"));
        QVERIFY(ScreenHarness::saveScreenshot(app.h.app.get(), QStringLiteral("home_error_en")));

        // Try again: the loading dialog replaces it, then a new error dialog.
        QList<QString> shown;
        // Writes down the class of the top dialog at each state change. It is connected before the
        // click, and changes without a dialog leave no entry, so the result is the exact order in
        // which dialogs were shown.
        connect(&app.home->homeCubit(), &HomeCubit::stateChanged, this, [&app, &shown] {
            if (QDialog *top = app.home->topDialog())
                shown << QString::fromLatin1(top->metaObject()->className());
        });
        // Turns null by itself if the dialog is deleted, so the later comparison does not depend
        // on a dangling pointer.
        QPointer<ErrorDialog> first(dialog);
        click(dialog->findChild<ButtonCancelAndDone *>(QStringLiteral("tryAgainButton"))->button());
        QTRY_COMPARE_WITH_TIMEOUT(shown, (QList<QString>{"DialogLoading", "ErrorDialog"}), 8000);
        QVERIFY(app.home->topDialog() != first);

        click(app.home->topDialog()->findChild<ButtonCancelAndDone *>(QStringLiteral("skipButton"))->button());
        QTRY_VERIFY(!app.home->topDialog());
        // The skip is remembered as a state of its own, different from loaded.
        QCOMPARE(app.home->homeCubit().state().dialogType, DialogType::skip);
        // The cards stay usable; the category button stays absent.
        QVERIFY(!app.cards()->smartCard()->menuButton()->isVisible());
    }

    void theUpdateCheckFollowsTheLoadOrTheSkip_data()
    {
        QTest::addColumn<bool>("loadFails");
        QTest::newRow("after the load") << false;
        QTest::newRow("after skipping a failed load") << true;
    }
    void theUpdateCheckFollowsTheLoadOrTheSkip()
    {
        // The update check must come after the library is settled, either by a finished load or by
        // the user's skip. From the offer onwards both rows take the same path: download, cancel,
        // back to the plain screen.
        QFETCH(bool, loadFails);
        if (loadFails)
            standIn->setFault(QStringLiteral("/web/Data/"), QStringLiteral("nonjson"));
        // The update file is sent slowly, so the download is still running when its dialog is
        // examined and cancelled.
        standIn->setFault(QStringLiteral("/frontend/web/files/"), QStringLiteral("drip:200"));
        HomeHarness app(*standIn, QStringLiteral("en"), {1280, 800}, true);
        if (loadFails) {
            QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<ErrorDialog *>(app.home->topDialog()), 8000);
            // The manifest must not have been asked for while the error dialog is still waiting
            // for an answer.
            QCOMPARE(requestsFor(*standIn, QStringLiteral("/frontend/web/tolvik.xml")), 0); // not before the skip
            click(app.home->topDialog()->findChild<ButtonCancelAndDone *>(QStringLiteral("skipButton"))->button());
        }
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<UpdateDialog *>(app.home->topDialog()), 8000);
        auto *offer = qobject_cast<UpdateDialog *>(app.home->topDialog());
        if (!loadFails)
            QVERIFY(ScreenHarness::saveScreenshot(app.h.app.get(), QStringLiteral("home_update_offer_en")));

        // Update: the download dialog replaces the offer.
        QPointer<UpdateDialog> offerGone(offer);
        click(offer->updateButton());
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<DownloadDialog *>(app.home->topDialog()), 8000);
        // The replaced offer may be deleted or just hidden; either counts as gone.
        QTRY_VERIFY(!offerGone || !offerGone->isVisible());
        auto *download = qobject_cast<DownloadDialog *>(app.home->topDialog());
        // The button is clicked further down, so it has to be visible first.
        QTRY_VERIFY(download->cancelButton()->isVisible());
        if (!loadFails)
            QVERIFY(ScreenHarness::saveScreenshot(app.h.app.get(), QStringLiteral("home_update_download_en")));

        // Cancel: the screen closes the download dialog and the updater is told it closed.
        click(download->cancelButton());
        QTRY_VERIFY_WITH_TIMEOUT(!app.home->topDialog(), 8000);
        // The dialog closes first and the cubit goes back to init; the second may take a little
        // longer, so it is waited for too.
        QTRY_COMPARE(app.home->autoUpdateCubit().state().dialogType, DialogType::init);
    }

    void aboutDialogOpensAddressesAndCloses()
    {
        // Opens About from the foot bar, compares its rows with the configured texts and clicks
        // each value.
        HomeHarness app(*standIn, QStringLiteral("en"));
        QVERIFY(app.waitLoaded());
        click(app.bottomBar()->aboutButton());
        QTRY_VERIFY(qobject_cast<AboutAppDialog *>(app.home->topDialog()));
        auto *dialog = qobject_cast<AboutAppDialog *>(app.home->topDialog());
        QCOMPARE(dialog->width(), 600);
        QStringList labels;
        QStringList values;
        // Labels and values are collected separately by object name, and both lists are compared
        // in order, so row 0 of one belongs to row 0 of the other.
        for (QLabel *label : dialog->findChildren<QLabel *>(QStringLiteral("rowLabel")))
            labels << label->text();
        const QList<QLabel *> valueLabels = dialog->findChildren<QLabel *>(QStringLiteral("rowValue"));
        for (QLabel *value : valueLabels)
            values << value->text();
        QCOMPARE(labels, (QStringList{"Version", "Company URL", "Privacy Policy", "Support"}));
        QCOMPARE(values, (QStringList{"1.0", "https://nordvik.example", "https://nordvik.example/Privacy-Policy",
                                      "help@nordvik.example"}));
        QVERIFY(ScreenHarness::saveScreenshot(app.h.app.get(), QStringLiteral("home_about_en")));

        // A reference to the fake launcher's own list, so addresses added by the clicks below show
        // up in it.
        QList<QUrl> &launched = app.h.fakes.urlLauncher->launched;
        click(valueLabels[0]); // the version opens nothing
        click(valueLabels[1]);
        click(valueLabels[2]);
        click(valueLabels[3]);
        // Four clicks give three addresses, since the version row adds none.
        QCOMPARE(launched.size(), 3);
        QCOMPARE(launched[0], QUrl(QStringLiteral("https://nordvik.example")));
        QCOMPARE(launched[1], QUrl(QStringLiteral("https://nordvik.example/Privacy-Policy")));
        // The fully encoded form is asked for because toString() by default turns some escapes
        // back into plain characters. In the subject each space is %20 and the question mark is
        // %3F.
        QCOMPARE(launched[2].toString(QUrl::FullyEncoded),
                 QStringLiteral("mailto:help@nordvik.example?subject=Can%20you%20help%20me%20%3F"));

        QTest::keyClick(dialog, Qt::Key_Escape); // not dismissed that way
        QVERIFY(app.home->topDialog() == dialog);
        click(dialog->findChild<ButtonCancelAndDone *>(QStringLiteral("doneButton"))->button());
        QTRY_VERIFY(!app.home->topDialog());
        // Closing the dialog also has to bring the home state back to init.
        QTRY_COMPARE(app.home->homeCubit().state().dialogType, DialogType::init);
    }

    void aboutListsTheLicences_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::newRow("en") << "en";
        QTest::newRow("ar") << "ar";
        QTest::newRow("tr") << "tr";
        QTest::newRow("tw") << "tw";
    }
    // The Licences button is named, reached by Tab and pressed from the keyboard; the list names what
    // the app is built with, right to left in Arabic; like About, only its own Close closes it.
    void aboutListsTheLicences()
    {
        QFETCH(QString, lang);
        HomeHarness app(*standIn, lang);
        QVERIFY(app.waitLoaded());
        click(app.bottomBar()->aboutButton());
        QTRY_VERIFY(qobject_cast<AboutAppDialog *>(app.home->topDialog()));
        auto *about = qobject_cast<AboutAppDialog *>(app.home->topDialog());
        // The expected texts come from the same translations the app uses, so one set of checks
        // serves all four languages.
        const AppLocalizations &t = app.h.scope().langKey();
        QPushButton *open = about->licencesButton();
        QVERIFY(open->isVisible());
        QCOMPARE(QAccessible::queryAccessibleInterface(open)->text(QAccessible::Name), t.licences());
        QVERIFY(ScreenHarness::saveScreenshot(app.h.app.get(), QStringLiteral("home_about_") + lang));

        // Key focus moves only within an active window, so this has to succeed before the Tab
        // steps.
        about->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(about));
        // Presses Tab until the button is reached, at most ten times, so a button that cannot be
        // reached ends in a failed comparison and not in an endless loop. If nothing has the focus
        // yet, the dialog itself gets the key.
        for (int step = 0; step < 10 && QApplication::focusWidget() != open; ++step)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : about, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), open);
        QTest::keyClick(open, Qt::Key_Space);
        QTRY_VERIFY(about->findChild<LicencesDialog *>() && about->findChild<LicencesDialog *>()->isVisible());
        // Closing may delete this dialog, and the pointer then turns null; the checks after
        // closing accept a deleted dialog as well as a hidden one.
        QPointer<LicencesDialog> licences(about->findChild<LicencesDialog *>());
        QCOMPARE(licences->accessibleName(), t.licences());
        QCOMPARE(licences->isRightToLeft(), lang == QLatin1String("ar"));

        QStringList rows;
        for (int row = 0; row < licences->list()->count(); ++row)
            rows << licences->list()->item(row)->text();
        // The two headings are ordinary rows of the same list, so they are part of the comparison.
        // Product names and licence codes are fixed text, while headings and explanatory phrases
        // are translated. A row added to or moved in the dialog has to be changed here too.
        const QStringList expected{
            t.licencesSoftware(),
            QStringLiteral("Qt 6 — LGPL-3.0-only"),
            QStringLiteral("QCoro — MIT"),
            QStringLiteral("QtKeychain — BSD-2-Clause"),
            QStringLiteral("QuaZip — ") + t.licenceStaticLinkingException(QStringLiteral("LGPL-2.1-or-later")),
            QStringLiteral("OpenSSL 3 — Apache-2.0"),
            QStringLiteral("SQLite — ") + t.licencePublicDomain(),
            QStringLiteral("md4c — MIT"),
            QStringLiteral("XCB — MIT"),
            QStringLiteral("GStreamer — LGPL-2.0-or-later"),
            QStringLiteral("espeak-ng — ") + t.licenceSeparateProgram(QStringLiteral("GPL-3.0-or-later")),
            t.licencesFonts(),
            QStringLiteral("Montserrat — OFL-1.1"),
            QStringLiteral("Raleway — OFL-1.1"),
            QStringLiteral("Source Sans 3 — OFL-1.1"),
        };
        QCOMPARE(rows, expected);
        // Every row shows whole, inside the window. The list is drawn last: it lies over About.
        QCOMPARE(licences->list()->verticalScrollBar()->isVisible(), false);
        for (int row = 0; row < licences->list()->count(); ++row) {
            const QModelIndex index = licences->list()->model()->index(row, 0);
            // Compares the width a row would like to have with the width there is; on failure the
            // row's text is printed.
            QVERIFY2(licences->list()->sizeHintForIndex(index).width() <= licences->list()->viewport()->width(),
                     qPrintable(rows[row]));
        }
        QVERIFY(app.h.app->geometry().contains(licences->geometry()));
        QImage shot = ScreenHarness::composite(app.h.app.get());
        // The painter is a temporary that ends with this statement, so the drawing is finished
        // before the image is saved. Both windows have screen positions, and their difference is
        // the place of the dialog within the picture.
        QPainter(&shot).drawPixmap(licences->geometry().topLeft() - app.h.app->geometry().topLeft(), licences->grab());
        QVERIFY(shot.save(ScreenHarness::screenshotPath(QStringLiteral("home_licences_") + lang)));

        // The list has the focus first, so a screen reader starts on it; Tab goes on to Close.
        QTRY_COMPARE(QApplication::focusWidget(), licences->list());
        QTest::keyClick(licences->list(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), licences->closeButton());
        QTest::keyClick(licences, Qt::Key_Escape);
        QVERIFY(licences && licences->isVisible());
        QTest::keyClick(licences->closeButton(), Qt::Key_Space);
        QTRY_VERIFY(!licences || !licences->isVisible());
        QVERIFY(app.home->topDialog() == about);
        // After closing, the focus returns to the button that opened the list, so a keyboard user
        // goes on from the same place.
        QTRY_COMPARE(QApplication::focusWidget(), open);
    }

    void choosingALanguageReloadsTheLibrary()
    {
        // Switches from Arabic to English through the menu and checks that the texts change, the
        // library is fetched anew and the menu moves to the other side.
        HomeHarness app(*standIn, QStringLiteral("ar"));
        QVERIFY(app.waitLoaded());
        // Kept to show afterwards that the names differ from those of the first load.
        const QStringList arabic = app.home->homeCubit().state().dataInPopupMenu;
        click(app.bottomBar()->switcher());
        RadialLangMenu *menu = app.home->langMenu();
        QTRY_COMPARE(menu->animation().state(), QAbstractAnimation::Stopped);
        RadialLangItem *english = menu->items().first();
        // The menu for Arabic offers English first; this check makes sure the right entry is
        // clicked.
        QCOMPARE(english->code(), QStringLiteral("en"));
        click(english);
        // The texts change during the click itself, while the switcher's label is waited for.
        QCOMPARE(app.h.scope().langKey().localeName(), QStringLiteral("en"));
        QTRY_COMPARE(app.bottomBar()->switcher()->code(), QStringLiteral("EN"));
        // The loading dialog must be seen before waitLoaded() is called. The state may still be
        // loaded from the first time, and the wait could then succeed before the new load has
        // begun.
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<DialogLoading *>(app.home->topDialog()), 3000);
        QVERIFY(app.waitLoaded());
        QVERIFY(app.home->homeCubit().state().dataInPopupMenu != arabic);
        QCOMPARE(app.cards()->privateCard()->title(), QStringLiteral("Private Assistant"));
        QVERIFY(!menu->anchoredRight());
        // The menu sat at the right edge in Arabic; now its left edge is at 0.
        QCOMPARE(menu->mapTo(app.home, QPoint(0, 0)).x(), 0);
    }

    // What a screen reader hears follows the interface language at once, on every control that stays.
    void accessibleTextsFollowTheLanguage()
    {
        // Starts in Arabic, switches to English and then searches the whole window for Arabic left
        // behind in texts that are heard but not seen.
        HomeHarness app(*standIn, QStringLiteral("ar"));
        QVERIFY(app.waitLoaded());
        CardWithCustomLibrary *smart = app.cards()->smartCard();
        QCOMPARE(smart->menuButton()->accessibleName(), QStringLiteral("قائمة المكتبة"));
        WindowsButton *buttons = app.h.app->findChild<WindowsButton *>();
        QVERIFY(buttons);
        const QString arabicClose = buttons->closeButton()->accessibleName();
        // Makes sure the name really was a translated one, so that finding "Close" later proves a
        // change.
        QVERIFY(arabicClose != QStringLiteral("Close"));
        click(app.bottomBar()->switcher());
        RadialLangMenu *menu = app.home->langMenu();
        QTRY_COMPARE(menu->animation().state(), QAbstractAnimation::Stopped);
        click(menu->items().first());
        QTRY_COMPARE(smart->menuButton()->accessibleName(), QStringLiteral("Library menu"));
        QCOMPARE(buttons->minimizeButton()->accessibleName(), QStringLiteral("Minimize"));
        QCOMPARE(buttons->closeButton()->accessibleName(), QStringLiteral("Close"));
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<DialogLoading *>(app.home->topDialog()), 3000);
        QVERIFY(app.waitLoaded());
        // True if at least one character lies in the Arabic block, U+0600 to U+06FF, so a single
        // leftover word within a longer text is enough.
        const auto arabic = [](const QString &text) {
            return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0x0600 && c.unicode() <= 0x06FF; });
        };
        for (QWidget *widget : app.h.app->findChildren<QWidget *>()) {
            // Asks whether the widget would be visible if the window were, which skips it when it
            // or a parent below the window is hidden.
            if (!widget->isVisibleTo(app.h.app.get()))
                continue;
            const QString said = widget->accessibleName() + widget->accessibleDescription() + widget->toolTip();
            // The three texts are joined into one for the search; on failure the widget's class
            // and the text are printed, which points to the control concerned.
            QVERIFY2(!arabic(said), qPrintable(widget->metaObject()->className() + QStringLiteral(": ") + said));
        }
    }
};

QTEST_MAIN(TestHomeScreen)
#include "tst_home_screen.moc"
