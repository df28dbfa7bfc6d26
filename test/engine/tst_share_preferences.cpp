/*
 * Checks the daily word counter kept in the preferences, using a store in memory. The word and the
 * message saves add to one number filed under a key made from the day, and getNumberOfWord() reads
 * the current day's number. The tests cover the form of that key, saves that overlap and a change
 * of day between two answers.
 */
#include "data/local_storg/share_preferences.h"
#include "support/fake_plugins.h"

#include <QCoroTask>
#include <QtTest>

class TestSharePreferences : public QObject {
    Q_OBJECT
private slots:
    void dayKeyHasNoLeadingZeros_data()
    {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("key");
        QTest::newRow("first of January") << QDateTime(QDate(2027, 1, 1), QTime(0, 0)) << QStringLiteral("1-1-2027");
        QTest::newRow("seventh of March") << QDateTime(QDate(2026, 3, 7), QTime(12, 0)) << QStringLiteral("7-3-2026");
        QTest::newRow("last of December") << QDateTime(QDate(2026, 12, 31), QTime(23, 59)) << QStringLiteral("31-12-2026");
    }
    void dayKeyHasNoLeadingZeros()
    {
        QFETCH(QDateTime, moment);
        QFETCH(QString, key);
        QCOMPARE(SharePreferencesClass::dayKey(moment), key);
    }

    void eachAnswerCountsTwice()
    {
        MemoryPreferencesStore store;
        SharePreferencesClass prefs(&store);
        // A day without any save has no value, which differs from a count of zero.
        QCOMPARE(QCoro::waitFor(prefs.getNumberOfWord()), std::nullopt);
        QCoro::waitFor(prefs.saveNumberOfWord(10));
        QCoro::waitFor(prefs.saveNumberOfMassage(10));
        // Both saves add their 10 to the same number, giving 20; the later pair of 5 brings it to
        // 30.
        QCOMPARE(QCoro::waitFor(prefs.getNumberOfWord()), std::optional<qint64>(20));
        QCoro::waitFor(prefs.saveNumberOfWord(5));
        QCoro::waitFor(prefs.saveNumberOfMassage(5));
        QCOMPARE(QCoro::waitFor(prefs.getNumberOfWord()), std::optional<qint64>(30));
    }

    void simultaneousAnswersLoseNothing()
    {
        MemoryPreferencesStore store;
        SharePreferencesClass prefs(&store);
        // All twenty saves are started before the first is waited for. If two read the same old
        // value, one addition would be lost and the sum would fall short of 20 * 7 = 140.
        std::vector<QCoro::Task<>> running;
        for (int i = 0; i < 10; ++i) {
            running.push_back(prefs.saveNumberOfWord(7));
            running.push_back(prefs.saveNumberOfMassage(7));
        }
        for (auto &task : running)
            QCoro::waitFor(std::move(task));
        QCOMPARE(QCoro::waitFor(prefs.getNumberOfWord()), std::optional<qint64>(20 * 7));
    }

    void anAnswerAfterMidnightCountsForTheNewDay()
    {
        MemoryPreferencesStore store;
        QDateTime now(QDate(2026, 12, 16), QTime(23, 59, 59));
        // The clock reads the local variable by reference, so moving it two seconds on, from
        // 23:59:59 to 00:00:01, changes the day for the same object.
        SharePreferencesClass prefs(&store, [&now] { return now; });
        QCoro::waitFor(prefs.saveNumberOfWord(4));
        QCoro::waitFor(prefs.saveNumberOfMassage(4));
        now = now.addSecs(2);
        QCoro::waitFor(prefs.saveNumberOfWord(3));
        QCoro::waitFor(prefs.saveNumberOfMassage(3));
        QCOMPARE(store.values.value(QStringLiteral("16-12-2026")), 8);
        QCOMPARE(store.values.value(QStringLiteral("17-12-2026")), 6);
        QCOMPARE(QCoro::waitFor(prefs.getNumberOfWord()), std::optional<qint64>(6));
    }
};

QTEST_GUILESS_MAIN(TestSharePreferences)
#include "tst_share_preferences.moc"
