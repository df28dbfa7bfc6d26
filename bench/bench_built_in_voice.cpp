// Time to first audio with the built-in voice: from a read-aloud of an answer to the player being handed
// its first sound. Synthesis goes piece by piece, so a 10,000-character answer must start about as soon
// as a 200-character one.
#include "openai/cancel_token.h"
#include "core/speech/built_in_reading.h"
#include "core/speech/built_in_voice.h"
#include "core/speech/speech_pieces.h"
#include "feature/chat/model/speech_runs.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// A player that takes the first sound it is given as the end of the measurement.
class FirstSoundPlayer : public AudioPlayer {
public:
    CancelTokenPtr token;
    QElapsedTimer sinceReadAloud;
    qint64 firstSoundNs = 0;
    QCoro::Task<> play(QUrl) override
    {
        // Before the reading ends: killing the piece synthesized next is not part of the wait.
        firstSoundNs = sinceReadAloud.nsecsElapsed();
        token->cancel();
        co_return;
    }
    QCoro::Task<> stop() override { co_return; }
    void release() override {}
    State state() const override { return State::Stopped; }
};

// Mixed prose as answers are: Arabic sentences quoting English names, then English ones.
QString answerOf(int characters)
{
    const QString arabic = QStringLiteral("تعمل لغة Python بشكل جيد لتحليل البيانات، ويمكن استخدام مكتبة pandas لقراءة الجداول. ");
    const QString english = QStringLiteral("The same table can then be plotted with matplotlib and shared as a picture. ");
    QString text;
    while (text.size() < characters)
        text += arabic + english;
    return text.left(characters);
}

QCoro::Task<> readUntilFirstSound(QString answer, QString folder, FirstSoundPlayer *player)
{
    QList<WordLang> runs = speech_runs::splitIntoRuns(speech_runs::speakableText(answer));
    for (WordLang &run : runs)
        run.lang = built_in_voice::languageOfRunScript(run.text, QStringLiteral("ar"));
    BuiltInReading reading(speech_pieces::cut(speech_runs::joinSameLanguage(runs)),
                           folder + QStringLiteral("/answer.wav"), player, player->token);
    co_await reading.run();
}

void BM_TimeToFirstAudio(benchmark::State &state)
{
    const QString answer = answerOf(int(state.range(0)));
    QTemporaryDir folder;
    for (auto _ : state) {
        FirstSoundPlayer player;
        player.token = makeCancelToken();
        player.sinceReadAloud.start();
        QCoro::waitFor(readUntilFirstSound(answer, folder.path(), &player));
        state.SetIterationTime(double(player.firstSoundNs) / 1e9);
    }
    state.counters["characters"] = double(answer.size());
}

} // namespace

BENCHMARK(BM_TimeToFirstAudio)->Arg(200)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
