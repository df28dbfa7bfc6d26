#include "data/helper/libraries.h"
#include "data/helper/prompt_fields.h"
#include "support/chat_fixture.h"
#include "test_paths.h"

#include <QFile>
#include <QSignalSpy>
#include <QtTest>

namespace {

const QString completions = QStringLiteral("/v1/chat/completions");

// The second member is true for a folder and false for a template; the recorder's text shows a
// folder with a trailing slash, as in Languages/.
RoutesLibrary folder(const char *name)
{
    return {QString::fromUtf8(name), true};
}
RoutesLibrary item(const char *name)
{
    return {QString::fromUtf8(name), false};
}

// The values a form holds when confirmed without editing: each field's example.
QList<std::shared_ptr<TextEditingController>> presetHolders(const QList<MatchPrompt> &fields)
{
    // Holder i belongs to field i: the confirmed form is matched by position, so the order of
    // `fields` has to be kept.
    QList<std::shared_ptr<TextEditingController>> holders;
    for (const MatchPrompt &field : fields)
        holders.append(std::make_shared<TextEditingController>(promptFieldExample(field.text).trimmed()));
    return holders;
}

} // namespace

class TestChatLibrary : public QObject {
    Q_OBJECT
    std::unique_ptr<StandIn> standIn;

    // A library chat on the category "Writing", its menu open.
    std::unique_ptr<ChatFixture> libraryChat(const char *category = "Writing")
    {
        auto chat = std::make_unique<ChatFixture>(standIn->baseUrl(), QStringLiteral("en"), false, true,
                                                  QString::fromUtf8(category));
        QFile document(QStringLiteral(TOLVIK_TEST_DATA "/chat/library.json"));
        // A failed step returns null, which each test turns into a failure with QVERIFY(chat);
        // QVERIFY itself cannot stand here, as it returns without a value.
        if (!document.open(QIODevice::ReadOnly))
            return nullptr;
        chat->env.scope().libraryRensko().loadFromDocument(QString::fromUtf8(document.readAll()), {});
        // Loading may reach the chat's state later. Once the path is set the menu is open, and
        // that is the recorder's first change, which changes(1) skips.
        if (!chat->waitFor([&] { return !chat->state().path.isEmpty(); }))
            return nullptr;
        return chat;
    }
    // Takes the list by value, so only a copy is filtered. The tests that compare an exact list
    // after settle() use it to leave out the marker toasts.
    static QStringList withoutMarkers(QStringList changes)
    {
        changes.removeIf([](const QString &line) { return line.startsWith(QLatin1String("toast=marker")); });
        return changes;
    }

private slots:
    void initTestCase()
    {
        standIn = std::make_unique<StandIn>();
        QVERIFY(standIn->isRunning());
    }
    // Runs before each test and each data row, so earlier requests do not count in the next.
    void init() { standIn->reset(); }

    void foldersOpenLevelByLevel()
    {
        auto chat = libraryChat();
        QVERIFY(chat);
        // The index is one more than the path's length: 2 here for [Writing], then 3 and 4 as
        // folders open.
        QCOMPARE(chat->recorder->changes(), QStringList{
            "indexSelectedHorizontal=2; elementsInMenu={1:[Essay,Twice,Plain,Languages/,Styles/]}; path=[Writing]"});
        QVERIFY(chatRequests(*standIn, completions).isEmpty());

        chat->bloc->add(OnTapCustomMenuLibrary{1, folder("Languages")});
        chat->bloc->add(OnTapCustomMenuLibrary{2, folder("Old")});
        // Another folder of level 1 closes the deeper levels.
        chat->bloc->add(OnTapCustomMenuLibrary{1, folder("Styles")});
        // Opening an open folder again changes nothing.
        chat->bloc->add(OnTapCustomMenuLibrary{1, folder("Styles")});
        QVERIFY(chat->settle());
        const QString top = QStringLiteral("1:[Essay,Twice,Plain,Languages/,Styles/]");
        // Four taps give three changes. Styles cuts levels 2 and 3 away and puts its own level 2
        // in their place, so the path falls back from three names to two.
        QCOMPARE(withoutMarkers(chat->recorder->changes(1)), (QStringList{
            "indexSelectedHorizontal=3; elementsInMenu={" + top + ", 2:[Translate,Adjacent,Old/]}; path=[Writing,Languages]",
            "indexSelectedHorizontal=4; elementsInMenu={" + top + ", 2:[Translate,Adjacent,Old/], 3:[Deep]}; path=[Writing,Languages,Old]",
            "indexSelectedHorizontal=3; elementsInMenu={" + top + ", 2:[Formal]}; path=[Writing,Styles]",
        }));
    }

    void aTemplateWithoutFieldsStartsAtOnce()
    {
        auto chat = libraryChat();
        QVERIFY(chat);
        const int from = chat->recorder->count();
        chat->bloc->add(OnTapCustomMenuLibrary{1, item("Plain")});
        QVERIFY(chat->waitForMessages(1));
        // Each string is one emission, and fields that change together share it. The prompt enters
        // the history twice, as system and as user message, while the visible list gets only the
        // answer.
        QCOMPARE(chat->recorder->changes(from), (QStringList{
            "titleForChat=Joke teller",
            "isTyping=true",
            "massagesDorviApi=[system:Tell me a joke., user:Tell me a joke.]",
            "cancelToken=new",
            "isTypingFromStream=true; lastMassageReceive=new",
            "isTypingFromStream=false; massagesDorviApi=[system:Tell me a joke., user:Tell me a joke., "
            "assistant:Answer: Tell me a joke.]; massagesDorvi=[1:Answer: Tell me a joke.(en)]; lastMassageReceive=new",
        }));
        QCOMPARE(sentHistory(chatRequests(*standIn, completions, true).last()),
                 QStringLiteral("[system:Tell me a joke., user:Tell me a joke.]"));

        // A follow-up question is shown, and sent twice at the end of the history.
        chat->bloc->add(SendMassage{.content = QStringLiteral("more")});
        QVERIFY(chat->waitForMessages(3));
        QCOMPARE(sentHistory(chatRequests(*standIn, completions, true).last()),
                 QStringLiteral("[system:Tell me a joke., user:Tell me a joke., assistant:Answer: Tell me a joke., user:more, user:more]"));
        // Visible messages are the first answer, the question and the second answer: the doubled
        // question is shown once.
        QCOMPARE(chat->state().massagesDorvi.at(1)->content, QStringLiteral("more"));
    }

    void aFormComposesThePrompt_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QStringList>("values"); // empty: each field's example, as a form confirmed unedited
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("title");
        QTest::newRow("confirmed unedited") << 1 << "Essay" << "[Topic=Climate change]" << QStringList{}
                                            << "Write about Climate change." << "Essay writer";
        // The value is the field's whole text, name included, and it goes into the prompt as it
        // stands instead of being cut down to the example.
        QTest::newRow("a field cleared") << 1 << "Essay" << "[Topic=Climate change]" << QStringList{"Topic=Climate change"}
                                         << "Write about Topic=Climate change." << "Essay writer";
        // #A# and #A# make one field with one holder, whose value replaces both marks.
        QTest::newRow("the same field twice") << 1 << "Twice" << "[A]" << QStringList{"x"} << "x and x" << "Echo";
        QTest::newRow("a language drop-down") << 2 << "Translate" << "[Text=Hello|Target Language=French(lang)]"
                                              << QStringList{} << "Translate Hello into French." << "Translator";
        // The form opens although its field list is empty, unlike Plain, which starts at once; the
        // marks leave nothing behind, hence the two spaces.
        QTest::newRow("adjacent marks") << 2 << "Adjacent" << "[]" << QStringList{} << "Empty  field" << "Empty field";
        // Fields are filled in one after the other over the whole prompt. The first value puts a
        // second #Target Language=French# in the place of the text, then German replaces both.
        QTest::newRow("a value holding another field")
            << 2 << "Translate" << "[Text=Hello|Target Language=French(lang)]"
            << QStringList{"#Target Language=French#", "German"} << "Translate German into German." << "Translator";
    }
    void aFormComposesThePrompt()
    {
        QFETCH(int, level);
        QFETCH(QString, name);
        QFETCH(QString, fields);
        QFETCH(QStringList, values);
        QFETCH(QString, sent);
        QFETCH(QString, title);
        auto chat = libraryChat();
        QVERIFY(chat);
        if (level == 2)
            chat->bloc->add(OnTapCustomMenuLibrary{1, folder("Languages")});
        // At level 2 the folder tap makes one change of its own, which the added 1 steps over.
        const int from = chat->recorder->count() + (level == 2);
        chat->bloc->add(OnTapCustomMenuLibrary{level, RoutesLibrary{name, false}});
        QVERIFY(chat->waitFor([&] { return chat->state().showDialog == DialogsInIntroPage::showDialog; }));
        QCOMPARE(chat->recorder->changes(from).last(), "showDialog=showDialog; matchesPrompt=" + fields
                     + "; prompt=" + ChatRecorder::shortText(chat->state().prompt) + "; endPointPath=" + name);
        QVERIFY(chat->state().massagesDorvi.isEmpty());

        // Built before the confirmation, because that empties matchesPrompt.
        QList<std::shared_ptr<TextEditingController>> holders = presetHolders(chat->state().matchesPrompt);
        for (qsizetype i = 0; i < values.size(); ++i)
            holders[i]->setText(values.at(i));
        QSignalSpy closed(chat->bloc.get(), &ChatBloc::formCloseRequested);
        const int confirmed = chat->recorder->count();
        chat->bloc->add(DoneFillDialog{holders});
        QVERIFY(chat->waitForMessages(1));
        QCOMPARE(closed.size(), 1);
        QCOMPARE(chat->recorder->changes(confirmed).first(),
                 "showDialog=init; matchesPrompt=[]; prompt=; endPointPath=; titleForChat=" + title);
        QCOMPARE(sentHistory(chatRequests(*standIn, completions, true).last()),
                 "[system:" + ChatRecorder::shortText(sent) + ", user:" + ChatRecorder::shortText(sent) + "]");
        // The history above goes through shortText; here the prompt is compared in full from the
        // request body.
        const QJsonArray messages = QJsonDocument::fromJson(requestBody(chatRequests(*standIn, completions, true).last()))
                                        .object().value(QStringLiteral("messages")).toArray();
        QCOMPARE(messages.last().toObject().value(QStringLiteral("content")).toString(), sent);
    }

    void fieldsKeepLineBreaks()
    {
        auto chat = libraryChat("Code");
        QVERIFY(chat);
        chat->bloc->add(OnTapCustomMenuLibrary{1, item("Review")});
        QVERIFY(chat->waitFor([&] { return chat->state().showDialog == DialogsInIntroPage::showDialog; }));
        // A line break inside a field's name stays part of the field instead of ending it.
        QCOMPARE(chat->state().matchesPrompt,
                 (QList<MatchPrompt>{{QStringLiteral("Code=x"), TypeWidgetDialogIntroPage::editText},
                                     {QStringLiteral("Focus\narea=bugs"), TypeWidgetDialogIntroPage::editText}}));
    }

    void aTapWhileTheFormIsOpenPassesThroughInit()
    {
        auto chat = libraryChat();
        QVERIFY(chat);
        chat->bloc->add(OnTapCustomMenuLibrary{1, item("Essay")});
        QVERIFY(chat->waitFor([&] { return chat->state().showDialog == DialogsInIntroPage::showDialog; }));
        const int from = chat->recorder->count();
        chat->bloc->add(OnTapCustomMenuLibrary{1, item("Twice")});
        // Waits on endPointPath, since showDialog is already set by the first form and would end
        // the wait at once.
        QVERIFY(chat->waitFor([&] { return chat->state().endPointPath == QLatin1String("Twice"); }));
        QCOMPARE(chat->recorder->changes(from), (QStringList{
            "showDialog=init; matchesPrompt=[]; prompt=; endPointPath=",
            "showDialog=showDialog; matchesPrompt=[A]; prompt=#A# and #A#; endPointPath=Twice",
        }));
    }

    void cancellingTheFormChangesNothingElse()
    {
        auto chat = libraryChat();
        QVERIFY(chat);
        chat->bloc->add(OnTapCustomMenuLibrary{1, item("Essay")});
        QVERIFY(chat->waitFor([&] { return chat->state().showDialog == DialogsInIntroPage::showDialog; }));
        QSignalSpy closed(chat->bloc.get(), &ChatBloc::formCloseRequested);
        const int from = chat->recorder->count();
        chat->bloc->add(CancelDialog{});
        QVERIFY(chat->settle());
        QCOMPARE(closed.size(), 1);
        QCOMPARE(withoutMarkers(chat->recorder->changes(from)), QStringList{"showDialog=init; matchesPrompt=[]; prompt=; endPointPath="});
        QCOMPARE(chat->state().path.size(), 1);
        QVERIFY(chatRequests(*standIn, completions).isEmpty());
    }

    void anUnknownTemplateChangesNothing()
    {
        auto chat = libraryChat();
        QVERIFY(chat);
        const int from = chat->recorder->count();
        chat->bloc->add(OnTapCustomMenuLibrary{1, item("Nowhere")});
        // Essay exists, but in level 1; a name is looked up only in the level that was tapped.
        chat->bloc->add(OnTapCustomMenuLibrary{0, item("Essay")});
        QVERIFY(chat->settle());
        QCOMPARE(withoutMarkers(chat->recorder->changes(from)), QStringList{});
    }

    void confirmingDuringAnAnswerCancelsItFirst()
    {
        auto chat = libraryChat();
        QVERIFY(chat);
        chat->bloc->add(OnTapCustomMenuLibrary{1, item("Plain")});
        QVERIFY(chat->waitForMessages(1));
        // Set after the first answer is complete, so that only the next one drips and is still
        // running when the form opens and is confirmed.
        standIn->setFault(completions, QStringLiteral("slow-drip"));
        chat->bloc->add(SendMassage{.content = QStringLiteral("a long one please")});
        QVERIFY(chat->waitFor([&] { return !chat->state().lastMassageReceive->value().isEmpty(); }));
        chat->bloc->add(OnTapCustomMenuLibrary{1, item("Essay")});
        QVERIFY(chat->waitFor([&] { return chat->state().showDialog == DialogsInIntroPage::showDialog; }));
        const int from = chat->recorder->count();
        // Cleared before confirming, or the new conversation's answer would drip too.
        standIn->setFault(completions, QString());
        chat->bloc->add(DoneFillDialog{presetHolders(chat->state().matchesPrompt)});
        QVERIFY(chat->waitFor([&] { return chat->state().massagesDorvi.size() == 1 && chat->isIdle()
                                           && chat->state().titleForChat == QLatin1String("Essay writer"); }));
        const QStringList changes = chat->recorder->changes(from);
        // The running answer closes as cancelled, then the new conversation replaces the old one.
        QVERIFY(changes.join(QLatin1Char('\n')).contains(QLatin1String("toast=Process Canceled")));
        QCOMPARE(chat->state().massagesDorvi.first()->content, QStringLiteral("Answer: Write about Climate change."));
        const QString prompt = ChatRecorder::shortText(QStringLiteral("Write about Climate change."));
        // The new history starts again with two messages; nothing of the cancelled conversation is
        // sent.
        QCOMPARE(sentHistory(chatRequests(*standIn, completions, true).last()), "[system:" + prompt + ", user:" + prompt + "]");
    }
};

QTEST_GUILESS_MAIN(TestChatLibrary)
#include "tst_chat_library.moc"
