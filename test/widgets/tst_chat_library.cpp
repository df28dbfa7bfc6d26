/*
 * Tests two parts of the chat screen: the library menu that unfolds in place and the form that
 * collects values for a prompt. The screen tests get a fixture from open(), which also calls
 * tapEvents() so that sentOf() can later show what a click sent. Apart from the first menu test,
 * they copy a changed ChatState into the screen with render() and read the widgets back. The font
 * and height tests need no screen and call the sizing functions directly.
 */
#include "chat_screen_fixture.h"
#include "feature/chat/view/components/content_dialog.h"
#include "feature/chat/view/components/drawable_custom_library.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// The flag is what separates the folder Essays from the leaf Essays in the menu data below, so
// tests must pick the right helper even when the names are equal.
RoutesLibrary folder(const QString &name)
{
    return {name, true};
}
RoutesLibrary leaf(const QString &name)
{
    return {name, false};
}

// Flattens the menu into one string per entry, so a single comparison covers order, nesting, open
// state and text size. An open folder Short at level 2 with size 14 becomes " Short:2 open:14":
// level minus one spaces, the name, the level, the open mark, the size.
QStringList rows(DrawableCustomLibrary *menu)
{
    QStringList out;
    for (ItemDrawableLibrary *item : menu->allItems())
        out << QStringLiteral("%1%2:%3%4:%5")
                   .arg(QString(item->level() - 1, QLatin1Char(' ')), item->item().name)
                   .arg(item->level())
                   .arg(item->isOpen() ? QStringLiteral(" open") : QString())
                   .arg(item->textSize());
    return out;
}

} // namespace

// QtTest runs the private slots as tests, and a slot ending in _data fills the table for the slot
// it is named after. open() stays outside that section so that it is not run as a test itself.
class TestChatLibrary : public QObject {
    Q_OBJECT

    std::unique_ptr<ChatScreenFixture> open(const QString &lang = QStringLiteral("en"))
    {
        auto f = std::make_unique<ChatScreenFixture>(lang, false, true, QStringLiteral("Writing"));
        // QVERIFY returns without a value, so it cannot be used in a function that returns a
        // pointer. Failure is passed on as null, and callers must check it before touching the
        // fixture.
        if (!f->screen || !f->waitOpened())
            return nullptr;
        f->tapEvents();
        return f;
    }

private slots:
    void menuBeforeTheRootOpens()
    {
        auto f = open();
        QVERIFY(f);
        DrawableCustomLibrary *menu = f->windows()->menu();
        QCOMPARE(menu->header()->text(), QStringLiteral("Writing"));
        QCOMPARE(menu->header()->height(), DrawableCustomLibrary::headerHeight);
        // The test has rendered no menu elements yet, so the header already carries the root's
        // name while the list under it is empty.
        QVERIFY(menu->allItems().isEmpty());
    }

    void menuOpensFoldersInPlace_data()
    {
        QTest::addColumn<QList<RoutesLibrary>>("path");
        QTest::addColumn<QStringList>("shown");
        // Essays is expected twice because level 1 holds a folder and a leaf of that name. Levels
        // 2 and 3 are in the state too, but must stay hidden while the path stops at the root.
        QTest::newRow("root only") << QList<RoutesLibrary>{folder(QStringLiteral("Writing"))}
                                   << QStringList{QStringLiteral("Essays:1:16"), QStringLiteral("Essays:1:16"),
                                                  QStringLiteral("Stories:1:16")};
        // The path names the folder Essays, so the leaf with the same name must stay closed: an
        // entry is matched by name and folder flag together. The children appear directly under
        // their folder, before the second Essays.
        QTest::newRow("folder open, not the template of the same name")
            << QList<RoutesLibrary>{folder(QStringLiteral("Writing")), folder(QStringLiteral("Essays"))}
            << QStringList{QStringLiteral("Essays:1 open:16"), QStringLiteral(" Short:2:14"),
                           QStringLiteral(" Long:2:14"), QStringLiteral("Essays:1:16"), QStringLiteral("Stories:1:16")};
        // The position in the path is the level: index 0 is the root, which has no row, Stories at
        // index 1 opens on level 1 and Short at index 2 on level 2. Haiku then lands on level 3,
        // indented by two spaces. Text sizes fall by two per level: 16, 14, 12.
        QTest::newRow("an open folder only counts at its own level")
            << QList<RoutesLibrary>{folder(QStringLiteral("Writing")), folder(QStringLiteral("Stories")),
                                    folder(QStringLiteral("Short"))}
            << QStringList{QStringLiteral("Essays:1:16"), QStringLiteral("Essays:1:16"),
                           QStringLiteral("Stories:1 open:16"), QStringLiteral(" Short:2 open:14"),
                           QStringLiteral("  Haiku:3:12"), QStringLiteral(" Long:2:14")};
    }
    void menuOpensFoldersInPlace()
    {
        QFETCH(QList<RoutesLibrary>, path);
        QFETCH(QStringList, shown);
        auto f = open();
        QVERIFY(f);
        f->screen->render(f->stateWith([&](ChatState &s) {
            s.path = path;
            // Keyed by level, not by parent folder, so the same level 2 entries appear under
            // whichever level 1 folder is open.
            s.elementsInMenu = {{1, {folder(QStringLiteral("Essays")), leaf(QStringLiteral("Essays")), folder(QStringLiteral("Stories"))}},
                                {2, {folder(QStringLiteral("Short")), leaf(QStringLiteral("Long"))}},
                                {3, {leaf(QStringLiteral("Haiku"))}}};
        }));
        DrawableCustomLibrary *menu = f->windows()->menu();
        QCOMPARE(rows(menu), shown);
        for (ItemDrawableLibrary *item : menu->allItems()) {
            QCOMPARE(item->row()->height(), ItemDrawableLibrary::rowHeight);
            QCOMPARE(item->textColor(), item->level() == 1 ? QColor(0xFFFBA919) : QColor(Qt::white));
            QCOMPARE(item->row()->accessibleName(), item->item().name);
        }
        // A tap sends the entry with its level.
        ItemDrawableLibrary *last = menu->allItems().last();
        QTest::mouseClick(last->row(), Qt::LeftButton);
        const QList<OnTapCustomMenuLibrary> taps = f->sentOf<OnTapCustomMenuLibrary>();
        QCOMPARE(taps.size(), 1);
        // The last entry is Stories on level 1 in the first two data rows and Long on level 2 in
        // the third, so a fixed level in the event would be caught.
        QCOMPARE(taps[0].level, last->level());
        QCOMPARE(taps[0].item, last->item());
    }

    void longNamesShrinkButNotBelowTwelve()
    {
        QFont font;
        // The arguments are the base font, the text, the width available and the size to start
        // from. The result may be smaller than the start size but not larger.
        const QFont fitted = fontToFit(font, QStringLiteral("A rather long library entry name"), 180, 16);
        QVERIFY(fitted.pixelSize() < 16 && fitted.pixelSize() >= 12);
        // Font metrics differ between machines, so the name may still be too wide at 12. Reaching
        // the floor is accepted as well as fitting.
        QVERIFY(QFontMetrics(fitted).horizontalAdvance(QStringLiteral("A rather long library entry name")) <= 180
                || fitted.pixelSize() == 12);
        QCOMPARE(fontToFit(font, QStringLiteral("x").repeated(300), 100, 16).pixelSize(), 12);
        QCOMPARE(fontToFit(font, QStringLiteral("Poem"), 200, 18).pixelSize(), 18);
        // Deep levels are drawn at their own smaller size, never in the default font.
        QCOMPARE(fontToFit(font, QStringLiteral("Poem"), 200, 10).pixelSize(), 10);
        // A start size under 12 is its own floor: 8 is neither raised to 12 nor shrunk further,
        // although 300 letters cannot fit in 100 pixels.
        QCOMPARE(fontToFit(font, QStringLiteral("x").repeated(300), 100, 8).pixelSize(), 8);
        // Qt refuses a pixel size of zero and would leave the font as it was, so a start size of 0
        // has to be lifted to the smallest allowed one.
        QCOMPARE(fontToFit(font, QStringLiteral("Poem"), 200, 0).pixelSize(), ItemDrawableLibrary::smallestTextSize);
    }

    void formHeightRule_data()
    {
        QTest::addColumn<int>("fields");
        QTest::addColumn<int>("height");
        // The middle row is 140 more than its fields. The same sum would give 190 for 50 and 1040
        // for 900, so the outer rows pin the lower limit of 260 and the upper limit of 640.
        QTest::newRow("small") << 50 << 260;
        QTest::newRow("middle") << 300 << 440;
        QTest::newRow("capped") << 900 << 640;
    }
    void formHeightRule()
    {
        QFETCH(int, fields);
        QFETCH(int, height);
        QCOMPARE(ContentDialog::heightFor(fields), height);
    }

    void formValuesReachDoneFillDialog()
    {
        auto f = open(QStringLiteral("en"));
        QVERIFY(f);
        // A prompt reads label=example. The six cover a text field left alone, one edited and one
        // blanked, then a language left alone, one changed and one that the list does not offer.
        const QList<MatchPrompt> matches{
            {QStringLiteral("Topic=Climate change "), TypeWidgetDialogIntroPage::editText},
            {QStringLiteral("Name=Bob"), TypeWidgetDialogIntroPage::editText},
            {QStringLiteral("City=Paris"), TypeWidgetDialogIntroPage::editText},
            {QStringLiteral("Target Language=French"), TypeWidgetDialogIntroPage::dropDownLang},
            {QStringLiteral("Output Language=French"), TypeWidgetDialogIntroPage::dropDownLang},
            {QStringLiteral("Language=Klingon"), TypeWidgetDialogIntroPage::dropDownLang},
        };
        f->screen->render(f->stateWith([&](ChatState &s) {
            s.showDialog = DialogsInIntroPage::showDialog;
            s.matchesPrompt = matches;
            s.endPointPath = QStringLiteral("Essay writer");
        }));
        ContentDialog *form = f->screen->contentDialog();
        QVERIFY(form);
        QTRY_VERIFY(form->isVisible());
        QCOMPARE(form->title()->text(), QStringLiteral("Essay writer"));
        QCOMPARE(form->title()->size(), QSize(400, 50));
        QCOMPARE(form->width(), 400);
        QCOMPARE(form->cancelButton()->text(), QStringLiteral("Cancel"));
        QCOMPARE(form->doneButton()->text(), QStringLiteral("Done"));
        QCOMPARE(form->cancelButton()->size(), QSize(120, 35));
        QVERIFY(form->cancelButton()->x() < form->doneButton()->x());
        // The form's height depends on its fields being laid out, so the comparison has to wait
        // for the measurement.
        QTRY_VERIFY(form->isMeasured());
        // Adds up the fields as the height rule expects them: the height of each one plus a gap of
        // 8, including after the last.
        int measured = 0;
        for (QWidget *field : form->fields())
            measured += field->height() + 8;
        QCOMPARE(form->height(), ContentDialog::heightFor(measured));

        auto edits = form->findChildren<QPlainTextEdit *>(QStringLiteral("fieldInput"));
        QCOMPARE(edits.size(), 3);
        // The example is a placeholder and not text, so the field starts empty. The placeholder
        // keeps the trailing space of the prompt, while the value sent at the end is trimmed.
        QCOMPARE(edits[0]->toPlainText(), QString());
        QCOMPARE(edits[0]->placeholderText(), QStringLiteral("Ex. Climate change "));
        edits[1]->setPlainText(QStringLiteral("  Alice "));
        edits[2]->setPlainText(QStringLiteral("Lyon"));
        // A field that was filled and then blanked sends its whole prompt, City=Paris. The
        // untouched first field sends just its example, Climate change.
        edits[2]->setPlainText(QStringLiteral("   "));
        auto combos = form->findChildren<QComboBox *>(QStringLiteral("languageDropDown"));
        QCOMPARE(combos.size(), 3);
        QCOMPARE(combos[0]->count(), 10);
        QCOMPARE(combos[0]->currentText(), QStringLiteral("Français (French)"));
        // Klingon is not among the ten languages, so nothing is selected, yet the value must still
        // reach the event unchanged.
        QCOMPARE(combos[2]->currentIndex(), -1);
        combos[1]->setCurrentIndex(combos[1]->findData(QStringLiteral("German")));
        // QComboBox emits activated for a user's choice but not for setCurrentIndex(), so the
        // signal is sent by hand to act as the user picking German.
        emit combos[1]->activated(combos[1]->currentIndex());
        QTest::mouseClick(form->doneButton(), Qt::LeftButton);
        const QList<DoneFillDialog> done = f->sentOf<DoneFillDialog>();
        QCOMPARE(done.size(), 1);
        QStringList values;
        for (const auto &value : done[0].controllers)
            values << value->text();
        // The values come in the order of the prompts. Languages are sent by the name stored with
        // the item, French, and not by the shown text, Français (French).
        QCOMPARE(values, (QStringList{QStringLiteral("Climate change"), QStringLiteral("Alice"), QStringLiteral("City=Paris"),
                                      QStringLiteral("French"), QStringLiteral("German"), QStringLiteral("Klingon")}));
        // Only the chat closes the form.
        QVERIFY(form->isVisible());
        QTest::mouseClick(form->cancelButton(), Qt::LeftButton);
        QCOMPARE(f->sentOf<CancelDialog>().size(), 1);
        // Neither button took the form down. This signal does, and the removal may need a turn of
        // the event loop, hence the retry.
        emit f->screen->chatBloc().formCloseRequested();
        QTRY_VERIFY(!f->screen->contentDialog());
    }

    void formInArabic()
    {
        auto f = open(QStringLiteral("ar"));
        QVERIFY(f);
        f->screen->render(f->stateWith([&](ChatState &s) {
            s.showDialog = DialogsInIntroPage::showDialog;
            s.matchesPrompt = {{QStringLiteral("الموضوع=التعليم عن بعد"), TypeWidgetDialogIntroPage::editText},
                               {QStringLiteral("Language=Arabic"), TypeWidgetDialogIntroPage::dropDownLang}};
            s.endPointPath = QStringLiteral("كاتب المقالات");
        }));
        ContentDialog *form = f->screen->contentDialog();
        QVERIFY(form);
        QTRY_VERIFY(form->isMeasured());
        QCOMPARE(form->cancelButton()->text(), QStringLiteral("إلغاء"));
        QCOMPARE(form->doneButton()->text(), QStringLiteral("موافق"));
        QCOMPARE(form->findChild<QPlainTextEdit *>(QStringLiteral("fieldInput"))->placeholderText(),
                 QStringLiteral("مثال : التعليم عن بعد"));
        QTest::qWait(100);
        // Checks that the picture could be written; its content is not compared with anything.
        QVERIFY(form->grab().save(ScreenHarness::screenshotPath(QStringLiteral("chat_form_ar"))));
    }
};

// The moc file has to be included below because the Q_OBJECT class is declared in a source file
// and not in a header.
QTEST_MAIN(TestChatLibrary)
#include "tst_chat_library.moc"
