// The message list's costs that must not grow with the conversation: one piece of a growing answer
// (1 KB against 100 KB already written) and one more message (at 100 against 2,000 messages). Each
// step includes the frame the list would draw for it. Besides, an answer streamed from a 5 ms timer
// into the shown list must leave no gap between ticks that a frame would miss.
#include "feature/chat/bloc/chat_bloc.h"
#include "feature/chat/view/components/chat_events.h"
#include "feature/chat/view/components/massage_list.h"
#include "support/engine_scope.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// One chat with its list on an offscreen window of the usual size.
struct ListBench {
    EngineScope env{AppSettings{}, QStringLiteral("en")};
    std::unique_ptr<ChatBloc> bloc = std::make_unique<ChatBloc>(env.scope(), false, true, QStringLiteral("bench"));
    ChatEvents events{*bloc};
    MassageList list{events, env.scope()};
    ChatState state = bloc->state();

    ListBench()
    {
        list.resize(1100, 700);
        list.show();
        show(state);
    }
    void show(const ChatState &next)
    {
        state = next;
        list.setState(state);
        frame();
    }
    // What one frame costs: layout and painting.
    void frame()
    {
        list.flush();
        list.viewport()->repaint();
    }
};

enum class Kind { prose, arabic, links, code, oneLine, markdownProse, markdownFence, markdownTable, markdownArabicCode };

// What a Markdown answer opens with before its pieces.
QString opening(Kind kind)
{
    switch (kind) {
    case Kind::markdownFence: return QStringLiteral("```cpp\n");
    case Kind::markdownTable: return QStringLiteral("| Name | Value | Note |\n|:--|--:|:-:|\n");
    default: return {};
    }
}

QString piece(Kind kind, int i)
{
    switch (kind) {
    case Kind::prose:
        return QStringLiteral(" word%1").arg(i % 97);
    case Kind::arabic:
        return QStringLiteral(" كلمة%1").arg(i % 97);
    case Kind::links:
        return i % 6 == 0 ? QStringLiteral(" https://example.com/p%1").arg(i % 97) : QStringLiteral(" see%1").arg(i % 97);
    case Kind::code:
        return i % 2 == 0 ? QStringLiteral("    x%1 = f(y);").arg(i % 97) : QStringLiteral(" // note");
    case Kind::oneLine:
        return QStringLiteral(" w%1").arg(i % 97);
    case Kind::markdownProse:
        if (i % 12 == 11)
            return QStringLiteral("\n- item %1 with `code` and *stress*\n").arg(i % 97);
        return i % 3 == 0 ? QStringLiteral(" **word%1**").arg(i % 97) : QStringLiteral(" word%1").arg(i % 97);
    case Kind::markdownFence:
        return QStringLiteral("    value%1 = compute(value%1, 42); // step\n").arg(i % 97);
    case Kind::markdownTable:
        return QStringLiteral("| row%1 | **%2** | `ok` |\n").arg(i % 97).arg(i);
    case Kind::markdownArabicCode:
        if (i % 40 == 39)
            return QStringLiteral("\n\n```js\nconst x%1 = f(%1);\n```\n\n").arg(i % 97);
        return i % 9 == 0 ? QStringLiteral(" `x%1`").arg(i % 97) : QStringLiteral(" كلمة%1").arg(i % 97);
    }
    return {};
}

// Paragraphs of about 600 characters, except for the one line without breaks.
QString paragraphBreak(Kind kind, int i)
{
    if (kind == Kind::oneLine)
        return {};
    if (kind == Kind::code)
        return QStringLiteral("\n");
    if (kind == Kind::markdownFence || kind == Kind::markdownTable || kind == Kind::markdownArabicCode)
        return {};
    return i % 80 == 79 ? QStringLiteral("\n\n") : QString();
}

// The next piece of at least `size` characters: small pieces as a stream sends them, run together.
QString nextPiece(Kind kind, int &i, qsizetype size)
{
    QString out;
    do {
        out += piece(kind, i) + paragraphBreak(kind, i);
        ++i;
    } while (out.size() < size);
    return out;
}

// The argument is how much is written before; the measured piece has at least `pieceSize` characters.
void liveAnswerPiece(benchmark::State &run, Kind kind, qsizetype pieceSize = 1)
{
    ListBench b;
    const auto notifier = std::make_shared<TextNotifier>();
    ChatState streaming = b.state;
    streaming.isTypingFromStream = true;
    streaming.lastMassageReceive = notifier;
    b.show(streaming);
    const qsizetype written = run.range(0);
    notifier->append(opening(kind));
    int i = 0;
    while (notifier->value().size() < written) {
        notifier->append(piece(kind, i) + paragraphBreak(kind, i));
        ++i;
    }
    b.frame();
    for (auto _ : run) {
        run.PauseTiming();
        const QString next = nextPiece(kind, i, pieceSize);
        run.ResumeTiming();
        notifier->append(next);
        b.frame();
    }
    run.counters["written"] = double(notifier->value().size());
}

// An answer fed in 1 KB pieces at 200 pieces a second to the shown list, which lays out and paints
// between pieces as the event loop lets it; the figure is the longest time between two ticks, up to
// 100 KB written.
void streamAtTimerPace(benchmark::State &run, Kind kind)
{
    for (auto _ : run) {
        ListBench b;
        const auto notifier = std::make_shared<TextNotifier>();
        ChatState streaming = b.state;
        streaming.isTypingFromStream = true;
        streaming.lastMassageReceive = notifier;
        b.show(streaming);
        notifier->append(opening(kind));
        QEventLoop loop;
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        QElapsedTimer clock;
        qint64 longestGap = 0;
        int i = 0;
        int ticks = 0;
        QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
            if (clock.isValid())
                longestGap = std::max(longestGap, clock.nsecsElapsed());
            clock.start();
            notifier->append(nextPiece(kind, i, 1000));
            ++ticks;
            if (notifier->value().size() >= 100000)
                loop.quit();
        });
        timer.start(5);
        loop.exec();
        run.counters["longestGapMs"] = double(longestGap) / 1e6;
        run.counters["pieces"] = double(ticks);
    }
}

// An answer of about six hundred characters with a heading, a list, a table and code.
QString markdownAnswer()
{
    return QStringLiteral("## Result\n\nThe answer has **strong** words, *emphasis* and `inline code`.\n\n"
                          "- first point\n- second point\n  - nested\n\n"
                          "| Name | Value |\n|:--|--:|\n| one | 1 |\n| two | 2 |\n\n"
                          "```cpp\nint main() { return 0; }\n```\n\nA closing line of prose to end the answer.\n");
}

void appendMessage(benchmark::State &run, bool markdown)
{
    ListBench b;
    QList<ChatModelPtr> messages;
    const QString text = QStringLiteral("A message of about six hundred characters, as answers often are. ").repeated(9);
    const QString answer = markdown ? markdownAnswer() : text;
    for (int i = 0; i < run.range(0); ++i)
        messages.append(makeChatModel(i % 2 ? answer : text, i % 2));
    ChatState base = b.state;
    base.massagesDorvi = messages;
    b.show(base);
    for (auto _ : run) {
        // The engine builds the longer list; the list's own work starts when the state arrives.
        run.PauseTiming();
        ChatState next = base;
        next.massagesDorvi.append(makeChatModel(answer, 1));
        run.ResumeTiming();
        b.show(next);
        b.state.scrollController->jumpToEnd();
        b.frame();
        run.PauseTiming();
        b.show(base);
        run.ResumeTiming();
    }
}

} // namespace

BENCHMARK_CAPTURE(liveAnswerPiece, prose, Kind::prose)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK_CAPTURE(liveAnswerPiece, arabic, Kind::arabic)->Arg(1000)->Arg(100000);
BENCHMARK_CAPTURE(liveAnswerPiece, links, Kind::links)->Arg(1000)->Arg(100000);
BENCHMARK_CAPTURE(liveAnswerPiece, code, Kind::code)->Arg(1000)->Arg(100000);
BENCHMARK_CAPTURE(liveAnswerPiece, oneLine, Kind::oneLine)->Arg(1000)->Arg(100000);
BENCHMARK_CAPTURE(liveAnswerPiece, markdownProse, Kind::markdownProse)->Arg(1000)->Arg(100000);
BENCHMARK_CAPTURE(liveAnswerPiece, markdownFence, Kind::markdownFence)->Arg(1000)->Arg(100000);
BENCHMARK_CAPTURE(liveAnswerPiece, markdownTable, Kind::markdownTable)->Arg(1000)->Arg(100000);
BENCHMARK_CAPTURE(liveAnswerPiece, markdownArabicCode, Kind::markdownArabicCode)->Arg(1000)->Arg(100000);
BENCHMARK_CAPTURE(liveAnswerPiece, markdownProse1KB, Kind::markdownProse, 1000)->Arg(1000)->Arg(100000);
BENCHMARK_CAPTURE(liveAnswerPiece, markdownFence1KB, Kind::markdownFence, 1000)->Arg(1000)->Arg(100000);
BENCHMARK_CAPTURE(liveAnswerPiece, markdownTable1KB, Kind::markdownTable, 1000)->Arg(1000)->Arg(100000);
BENCHMARK_CAPTURE(liveAnswerPiece, markdownArabicCode1KB, Kind::markdownArabicCode, 1000)->Arg(1000)->Arg(100000);
BENCHMARK_CAPTURE(streamAtTimerPace, markdownProse, Kind::markdownProse)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(streamAtTimerPace, markdownFence, Kind::markdownFence)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(streamAtTimerPace, markdownTable, Kind::markdownTable)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(streamAtTimerPace, markdownArabicCode, Kind::markdownArabicCode)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(appendMessage, plain, false)->Arg(100)->Arg(2000);
BENCHMARK_CAPTURE(appendMessage, markdown, true)->Arg(100)->Arg(2000);
