#include "feature/chat/model/api_service.h"
#include "openai/request_limits.h"
#include "support/stand_in.h"
#include "support/task_outcome.h"
#include "support/voice_fixture.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>

namespace {

const QString translatePath = QStringLiteral("/translate_a/single");
const QString speechPath = QStringLiteral("/index.php");
// Also the text for a speech request that runs out of time, since a service that never answers
// looks like a lost connection to the user.
const QString noInternet = QStringLiteral("No internet connection");
const QString wentWrong = QStringLiteral("Something went wrong ,please try again");

// Limits small enough for a test to see them act.
RequestLimits tightLimits()
{
    RequestLimits limits;
    // The value lies between the two delay faults used below: 200 has to get through and 3000 has
    // to be cut off.
    limits.replyWithinMs = 600;
    limits.slowReplyWithinMs = 600;
    limits.streamSilenceMs = 600;
    limits.languageAnswerBytes = 16 << 10;
    limits.speechAnswerBytes = 16 << 10;
    return limits;
}

// Waits for the task under a generous guard, so a request without a limit fails the test instead of
// hanging it.
template <typename T> std::optional<TaskOutcome<T>> guardedOutcome(QCoro::Task<T> task)
{
    // Shared with the coroutine, because it may still be running when the guard expires and would
    // then write into a local variable that is gone.
    auto result = std::make_shared<std::optional<TaskOutcome<T>>>();
    // The task and the result come in as parameters because a coroutine keeps those in its own
    // frame. Captures would live in the lambda, which ends with this function.
    auto run = [](QCoro::Task<T> inner, std::shared_ptr<std::optional<TaskOutcome<T>>> into) -> QCoro::Task<> {
        std::optional<T> value;
        try {
            value = co_await std::move(inner);
        } catch (const TextError &error) {
            *into = TaskOutcome<T>{std::nullopt, error.text()};
            co_return;
        }
        *into = TaskOutcome<T>{std::move(value), {}};
    };
    run(std::move(task), result);
    // Runs the event loop and stops as soon as a result is there, so the 15 seconds are only spent
    // on a call that hangs. The return value can be ignored because an empty result says the same.
    QTest::qWaitFor([&] { return result->has_value(); }, 15000);
    return *result;
}

bool noReplyLeft(QNetworkAccessManager &network)
{
    // A reply released with deleteLater() lives on until its deletion event is handled. Handling
    // those events now keeps such a reply from being counted as left over.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Qt makes the manager the parent of the replies it creates, so one that was never released is
    // still found among its children.
    return network.findChildren<QNetworkReply *>().isEmpty();
}

} // namespace

// The plain requests of read-aloud: each ends within its time limit, refuses a reply past its cap and
// fails the way that service already fails; the reply is gone afterwards.
class TestRequestLimits : public QObject {
    Q_OBJECT
    StandIn standIn;

private slots:
    void initTestCase() { QVERIFY(standIn.isRunning()); }
    void init() { standIn.reset(); }

    void aDetectionThatBreaksALimitCountsAsTwi_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("never answers") << "hang";
        QTest::newRow("answers too late") << "delay:3000";
        QTest::newRow("endless answer") << "oversized:4";
        QTest::newRow("binary noise") << "garbage";
    }
    void aDetectionThatBreaksALimitCountsAsTwi()
    {
        QFETCH(QString, fault);
        // Kept in a named variable so that it lasts for the whole row; it has to be in place
        // before the request starts.
        const ScopedRequestLimits limits(tightLimits());
        standIn.setFault(translatePath, fault);
        VoiceFixture fixture(standIn.baseUrl());
        const auto outcome = guardedOutcome(fixture.api.detectLanguage(QStringLiteral("Hello world")));
        // Stops the row when the guard ran out, because the next line would otherwise read an
        // empty result.
        QVERIFY(outcome);
        // Comparing the optional itself makes a detection that failed without a value show up as a
        // mismatch.
        QCOMPARE(outcome->value, std::optional<LangChat>(LangChat::tw));
        QVERIFY(noReplyLeft(fixture.env.scope().network()));
    }

    void speechFailuresAtTheLimits_data()
    {
        QTest::addColumn<QString>("fault");
        // The column type is qsizetype, and the rows cast their numbers to it because Qt Test
        // requires the exact type of the column.
        QTest::addColumn<qsizetype>("addressChars");
        QTest::addColumn<QString>("failure");
        QTest::newRow("never answers") << "hang" << qsizetype(2048) << noInternet;
        QTest::newRow("endless answer") << "oversized:4" << qsizetype(2048) << wentWrong;
        QTest::newRow("address past its cap") << "" << qsizetype(16) << wentWrong;
        // Statuses 401 and 403 share one text and 429 has another, so the user learns more than
        // from the general text that other error statuses give.
        QTest::newRow("key refused") << "status:401" << qsizetype(2048) << "The service refused the key";
        QTest::newRow("forbidden") << "status:403" << qsizetype(2048) << "The service refused the key";
        QTest::newRow("too many requests") << "status:429" << qsizetype(2048) << "Too many requests, please try again later";
    }
    void speechFailuresAtTheLimits()
    {
        QFETCH(QString, fault);
        QFETCH(qsizetype, addressChars);
        QFETCH(QString, failure);
        RequestLimits tight = tightLimits();
        tight.speechAddressChars = addressChars;
        const ScopedRequestLimits limits(tight);
        standIn.setFault(speechPath, fault);
        VoiceFixture fixture(standIn.baseUrl());
        const auto outcome = guardedOutcome(fixture.api.getAudioForText(makeCancelToken(), *makeChatModel(QStringLiteral("hello"), 1)));
        QVERIFY(outcome);
        QCOMPARE(outcome->failure, failure);
        QVERIFY(noReplyLeft(fixture.env.scope().network()));
    }

    void theStatusTextsFollowTheInterfaceLanguage_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("failure");
        QTest::newRow("ar refused") << "ar" << "status:401" << "رفضت الخدمة المفتاح";
        QTest::newRow("ar too many") << "ar" << "status:429" << "طلبات كثيرة جدًا، يرجى المحاولة لاحقًا";
        QTest::newRow("tr refused") << "tr" << "status:403" << "Hizmet anahtarı reddetti";
        QTest::newRow("tr too many") << "tr" << "status:429" << "Çok fazla istek, lütfen daha sonra tekrar deneyin";
        QTest::newRow("tw refused") << "tw" << "status:401" << "Dwumadie no apo safoa no";
        QTest::newRow("tw too many") << "tw" << "status:429" << "Abisadeɛ no adɔɔso dodo, mesrɛ wo san bɔ mmɔden akyire yi";
    }
    void theStatusTextsFollowTheInterfaceLanguage()
    {
        QFETCH(QString, lang);
        QFETCH(QString, fault);
        QFETCH(QString, failure);
        standIn.setFault(speechPath, fault);
        VoiceFixture fixture(standIn.baseUrl(), {}, lang);
        QCOMPARE(outcomeOf(fixture.api.getAudioForText(makeCancelToken(), *makeChatModel(QStringLiteral("hello"), 1))).failure, failure);
    }

    void answersWithinTheLimitsStillArrive()
    {
        const ScopedRequestLimits limits(tightLimits());
        // The counterpart to the failures above: a reply that is slow but within 600 ms must
        // arrive complete, so the limits do not cut off a working service.
        standIn.setFault(speechPath, QStringLiteral("delay:200"));
        VoiceFixture fixture(standIn.baseUrl());
        const auto outcome = guardedOutcome(fixture.api.getAudioForText(makeCancelToken(), *makeChatModel(QStringLiteral("hello"), 1)));
        QVERIFY(outcome);
        QCOMPARE(outcome->failure, QString());
        QVERIFY(outcome->value->startsWith(standIn.baseUrl()));
    }
};

QTEST_GUILESS_MAIN(TestRequestLimits)
#include "tst_request_limits.moc"
