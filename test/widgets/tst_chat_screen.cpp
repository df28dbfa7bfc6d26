#include "chat_screen_fixture.h"
#include "feature/chat/view/components/massage_list.h"
#include "feature/chat/view/components/massages_view.h"
#include "feature/chat/view/components/send_massage.h"

#include <QtTest>

class TestChatScreen : public QObject {
    Q_OBJECT

private slots:
    void screenshots_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<bool>("isPrivate");
        QTest::addColumn<bool>("isLibrary");
        for (const QString lang : {QStringLiteral("ar"), QStringLiteral("en")}) {
            QTest::addRow("smart-%s", qPrintable(lang)) << lang << false << false;
            QTest::addRow("private-%s", qPrintable(lang)) << lang << true << false;
            QTest::addRow("library-%s", qPrintable(lang)) << lang << false << true;
        }
    }
    void screenshots()
    {
        QFETCH(QString, lang);
        QFETCH(bool, isPrivate);
        QFETCH(bool, isLibrary);
        ChatScreenFixture f(lang, isPrivate, isLibrary, QStringLiteral("Writing"));
        QVERIFY(f.screen);
        QVERIFY(f.waitOpened());
        QVERIFY(f.ask(lang == QLatin1String("ar") ? QStringLiteral("ما هي عاصمة فرنسا؟ https://example.com/paris")
                                                  : QStringLiteral("What is the capital of France? https://example.com/paris")));
        QTest::qWait(1200);
        QVERIFY(f.screenshot(QStringLiteral("chat_%1_%2").arg(QString::fromLatin1(QTest::currentDataTag()), lang)));
    }
};

QTEST_MAIN(TestChatScreen)
#include "tst_chat_screen.moc"
