#include "support/app_watch.h"
#include "support/journey.h"
#include "support/pulse_audio_server.h"
#include "support/soak_run.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QtTest>

// The app used at random for a while against services that misbehave at random, then once more healthy.
//   TOLVIK_SOAK_SECONDS  how long the faulty part runs (180 by default)
//   TOLVIK_SOAK_SEED     the seed of the run's choices (a fresh one by default; every run prints its own)
//   TOLVIK_SOAK_RSS_MIB  the cap on the app's resident memory (see residentCapMiB)
//   TOLVIK_SOAK_SHOTS    set: a screenshot at every step, numbered in the order of the printed steps
// A run much longer than the default needs a larger ctest timeout (TOLVIK_SOAK_TIMEOUT when configuring).
namespace {

const QString completions = QStringLiteral("/v1/chat/completions");

// The sanitizer build shows its home screen at about 255 MiB and AddressSanitizer keeps up to 256 MiB of
// freed memory in quarantine; a three-minute run under every fault but oversized replies peaked at about
// 615 MiB. Replies are capped far below what would take the app past this.
constexpr qint64 residentCapMiB = 800;

qint64 soakSeconds()
{
    bool ok = false;
    const qint64 seconds = qEnvironmentVariableIntValue("TOLVIK_SOAK_SECONDS", &ok);
    return ok && seconds > 0 ? seconds : 180;
}

quint32 soakSeed()
{
    bool ok = false;
    const quint32 seed = qEnvironmentVariable("TOLVIK_SOAK_SEED").toUInt(&ok);
    return ok ? seed : QRandomGenerator::system()->generate();
}

qint64 capKiB()
{
    bool ok = false;
    const qint64 mebibytes = qEnvironmentVariableIntValue("TOLVIK_SOAK_RSS_MIB", &ok);
    return (ok && mebibytes > 0 ? mebibytes : residentCapMiB) * 1024;
}

} // namespace

class TestJourneySoak : public QObject {
    Q_OBJECT
private slots:
    void faultyServicesThenOneHealthyAnswer()
    {
        const qint64 seconds = soakSeconds();
        const quint32 seed = soakSeed();
        qInfo("soak: seed %u for %lld s (again with TOLVIK_SOAK_SEED=%u TOLVIK_SOAK_SECONDS=%lld)", seed, seconds, seed, seconds);

        // Before the app: it finds the microphone and the speakers through the environment it inherits.
        PulseAudioServer pulse;
        if (!pulse.isRunning())
            QFAIL(qPrintable(pulse.failure()));
        Journey journey;
        QVERIFY(journey.reachHome());
        AppUnderTest &app = journey.app;
        AppWatch watch(app, capKiB());
        qInfo("soak: resident memory on the home screen %lld MiB", AppWatch::residentKiB(app.processId()) / 1024);
        SoakFaults faults(seed);
        SoakRun run(journey, watch, faults);

        const QDeadlineTimer end(seconds * 1000);
        int steps = 0;
        while (!end.hasExpired()) {
            run.step();
            ++steps;
            QVERIFY2(run.wayHome(), qPrintable(run.failure()));
        }

        // Healthy again: one question is answered as usual.
        run.healAll();
        QVERIFY2(run.wayHome(), qPrintable(run.failure()));
        app.clickAt(journey.smartCard());
        QVERIFY(journey.waitForChat(QStringLiteral("soak_final_no_chat")));
        QVERIFY2(QTest::qWaitFor([&] { return !journey.askedQuestions(completions).isEmpty() && journey.showsRegenerate(); }, 15000),
                 "no introduction");
        const QString question = QStringLiteral("What is the longest river in the world");
        app.typeText(question);
        app.pressKey(QStringLiteral("Return"));
        QTRY_COMPARE_WITH_TIMEOUT(journey.askedQuestions(completions).last(), question, 10000);
        QVERIFY2(QTest::qWaitFor([&] { return journey.showsRegenerate(); }, 15000), "the answer did not end");
        QCOMPARE(journey.copyLastAnswer(QStringLiteral("soak_final_not_copied")), QStringLiteral("Answer: ") + question);
        app.saveScreenshot(QStringLiteral("soak_final_answer"));

        QVERIFY2(watch.check(), qPrintable(watch.problem()));
        qInfo("soak: %d steps in %lld s, seed %u, peak resident memory %lld MiB (cap %lld MiB)", steps, seconds, seed,
              watch.peakResidentKiB() / 1024, watch.residentCapKiB() / 1024);
    }
};

int main(int argc, char *argv[])
{
    // Qt Test stops a test function after five minutes unless told otherwise; the soak sets its own bound.
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number((soakSeconds() + 600) * 1000));
    QApplication application(argc, argv);
    TestJourneySoak test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_journey_soak.moc"
