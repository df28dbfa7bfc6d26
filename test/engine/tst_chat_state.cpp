/*
 * Pins down how the chat state behaves as a value, along with two helpers for the message history.
 * A state is built by hand, copied through copyWith with a few fields replaced, and compared with
 * the original, because equality decides whether a new state is worth publishing. One-shot fields
 * fall back to their defaults in each copy, while the rest carries over. The history helpers are
 * checked through data tables of input and expected result. No server or bloc takes part.
 */
#include "feature/chat/bloc/chat_state.h"
#include "feature/chat/bloc/chat_history.h"

#include <QtTest>

class TestChatState : public QObject {
    Q_OBJECT

    TextEditingController text1, text2;
    ScrollController scroll;
    FocusNode focus;
    PositionStream positions;
    ComponentKey cancelKey, buttonKey;

    // The controllers, stream and keys are members of the test object, so states from several
    // calls point to the same ones. The token and the notifier are new on each call, so two fresh
    // states are not equal; the tests compare a state with its own copies instead.
    ChatState fresh(bool isPrivate)
    {
        ChatState s;
        s.textController = &text1;
        s.scrollController = &scroll;
        s.focusNode = &focus;
        s.isPrivate = isPrivate;
        s.cancelToken = makeCancelToken();
        s.lastMassageReceive = std::make_shared<TextNotifier>();
        s.recordOffsetStream = &positions;
        s.cancelIconKey = &cancelKey;
        s.recordButtonKey = &buttonKey;
        return s;
    }

private slots:
    void oneShotFieldsFallBackAndTheRestIsKept()
    {
        ChatState s = fresh(false);
        // Each one-shot field gets a value other than its default, since a field left at the
        // default could not show that it was reset.
        s.kill = s.stop = true;
        s.errorMassageInToast = QStringLiteral("Text Copied");
        s.showDialog = DialogsInIntroPage::showDialog;
        s.isTypingFromStream = true;
        s.massagesDorvi = {makeChatModel(QStringLiteral("hi"), 0)};
        s.timeRecord = QStringLiteral("0:07");
        s.path = {RoutesLibrary{QStringLiteral("Writing"), true}};

        const ChatState next = s.copyWith({});
        QVERIFY(!next.kill);
        QVERIFY(!next.stop);
        QCOMPARE(next.errorMassageInToast, QString());
        QCOMPARE(next.showDialog, DialogsInIntroPage::init);
        // Starts from the full original and resets only the one-shot fields, so any other field
        // that copyWith lost and that equality covers would fail the comparison.
        ChatState expected = s;
        expected.kill = expected.stop = false;
        expected.errorMassageInToast.clear();
        expected.showDialog = DialogsInIntroPage::init;
        QVERIFY(next == expected);
        QVERIFY(next.cancelToken == s.cancelToken);
        QCOMPARE(next.timeRecord, QStringLiteral("0:07"));
        QCOMPARE(next.path, s.path);
    }

    void absentTokenAndNotifierKeepTheOldOnes()
    {
        const ChatState s = fresh(false);
        // Passing a null pointer counts as passing nothing: a copy cannot be used to clear the
        // token or the notifier.
        const ChatState next = s.copyWith({.cancelToken = CancelTokenPtr(), .lastMassageReceive = TextNotifierPtr()});
        QVERIFY(next.cancelToken == s.cancelToken);
        QVERIFY(next.lastMassageReceive == s.lastMassageReceive);
    }

    // Decides which copies are worth publishing: messages are equal only if they are the same
    // object, while lists, history entries and menus are equal if their contents are.
    void equalityComparesMessagesByIdentityAndListsByContent()
    {
        ChatState s = fresh(false);
        const ChatModelPtr hello = makeChatModel(QStringLiteral("hello"), 0);
        s.massagesDorvi = {hello};
        s.massagesDorviApi = {{QStringLiteral("user"), QStringLiteral("hello")}};

        // The same models in a new list: equal, so a holder would not publish it.
        QVERIFY(s.copyWith({.massagesDorvi = QList<ChatModelPtr>{hello}}) == s);
        // An equal history built anew: equal.
        QVERIFY(s.copyWith({.massagesDorviApi = QList<HistoryEntry>{{QStringLiteral("user"), QStringLiteral("hello")}}}) == s);
        // A different model with the same text: not equal.
        QVERIFY(!(s.copyWith({.massagesDorvi = QList<ChatModelPtr>{makeChatModel(QStringLiteral("hello"), 0)}}) == s));
        // A new token or notifier: not equal.
        QVERIFY(!(s.copyWith({.cancelToken = makeCancelToken()}) == s));
        // The notifier is compared by identity, so a new one makes a difference even though it
        // holds nothing yet.
        QVERIFY(!(s.copyWith({.lastMassageReceive = std::make_shared<TextNotifier>()}) == s));
        // Menus by content.
        ChatState menu = s.copyWith({.elementsInMenu = QMap<int, QList<RoutesLibrary>>{{1, {RoutesLibrary{QStringLiteral("a"), false}}}}});
        // First shows that the menu differs from the state without one, so that the equality on
        // the next line means something.
        QVERIFY(!(menu == s));
        // The map and its list are built again from scratch and still compare equal, unlike
        // messages.
        QVERIFY(menu.copyWith({.elementsInMenu = QMap<int, QList<RoutesLibrary>>{{1, {RoutesLibrary{QStringLiteral("a"), false}}}}}) == menu);
        QVERIFY(!(s.copyWith({.indexSelectedHorizontal = 2}) == s));
    }

    void controllersAndThePlayerTakeNoPartInEquality()
    {
        ChatState a = fresh(false);
        ChatState b = a;
        b.textController = &text2;
        // Null will do here, as equality does not look at this pointer.
        b.scrollController = nullptr;
        b.focusNode = nullptr;
        QVERIFY(a == b);
        // Unlike the three pointers above, the position stream does count, so this one change
        // makes the states differ.
        b.recordOffsetStream = nullptr;
        QVERIFY(!(a == b));
    }

    void aFreshPrivateStateIsEmpty()
    {
        const ChatState s = fresh(true);
        QVERIFY(s.isPrivate);
        QVERIFY(s.massagesChatBoot.isEmpty() && s.massagesChatBootApi.isEmpty());
        QVERIFY(s.massagesDorvi.isEmpty() && s.massagesDorviApi.isEmpty());
        QCOMPARE(s.timeRecord, QStringLiteral("0:00"));
        QCOMPARE(s.showDialog, DialogsInIntroPage::init);
        QCOMPARE(s.offsetCancelIconRecord, QPointF(0, 0));
    }

    // Three entries lose the last two and four also lose two, but five lose three. The number
    // removed depends on the length, and an empty history stays empty.
    void keptAfterAnEmptyAnswer_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("none") << QStringList{} << QStringList{};
        QTest::newRow("three") << QStringList{"s", "a", "u"} << QStringList{"s"};
        QTest::newRow("four") << QStringList{"s", "a", "u", "a2"} << QStringList{"s", "a"};
        QTest::newRow("five") << QStringList{"s", "a", "u", "a2", "u2"} << QStringList{"s", "a"};
    }
    void keptAfterAnEmptyAnswer()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        // Only the texts are compared; the roles given by entries() do not affect the result.
        QCOMPARE(contents(ChatHistory::keepAfterEmptyAnswer(entries(before))), after);
    }

    // The count is the number of spaces plus one. "Hello  there" has two spaces and gives 3, a
    // trailing space adds one, and a line break adds nothing.
    void wordsAreCountedAtEverySpace_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("words");
        QTest::newRow("one word") << "Hello" << 1;
        QTest::newRow("two words") << "Hello there" << 2;
        QTest::newRow("double space") << "Hello  there" << 3;
        QTest::newRow("line break is no space") << "Hello\nthere" << 1;
        QTest::newRow("trailing space") << "Hello " << 2;
    }
    void wordsAreCountedAtEverySpace()
    {
        QFETCH(QString, text);
        QFETCH(int, words);
        QCOMPARE(ChatHistory::countWords(text), words);
    }

private:
    static QList<HistoryEntry> entries(const QStringList &contents)
    {
        QList<HistoryEntry> list;
        // Only "s" becomes a system entry; all other names, "a" included, get the user role.
        for (const QString &c : contents)
            list.append({c == QLatin1String("s") ? QStringLiteral("system") : QStringLiteral("user"), c});
        return list;
    }
    static QStringList contents(const QList<HistoryEntry> &list)
    {
        QStringList out;
        for (const HistoryEntry &e : list)
            out << e.content;
        return out;
    }
};

QTEST_GUILESS_MAIN(TestChatState)
#include "tst_chat_state.moc"
