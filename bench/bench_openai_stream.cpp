// The whole path of a streamed answer (line merging, chunk decoding, appending to the live text)
// against a bare loop that only splits at line feeds and parses each event.
#include "core/text_notifier.h"
#include "openai/openai_models.h"
#include "openai/openai_stream_parser.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>

namespace {

// Server-sent events of an answer mixing Arabic and Latin words, at least `size` bytes long.
QByteArray syntheticStream(qsizetype size)
{
    // The last entry is backslash-n twice as plain characters, so it sits in the JSON as an escape
    // and decodes to two line breaks; real line feeds here would cut the data line apart.
    static const QStringList words{QStringLiteral("مرحبا"), QStringLiteral("the"), QStringLiteral("الذكاء"),
                                   QStringLiteral("assistant"), QStringLiteral("الاصطناعي"), QStringLiteral("model,"),
                                   QStringLiteral("يجيب"), QStringLiteral("quickly."), QStringLiteral("على"),
                                   QStringLiteral("Tolvik"), QStringLiteral("أسئلتك"), QStringLiteral("\\n\\n")};
    const QByteArray head = "data: {\"id\":\"chatcmpl-7QyqpwdfhqwajicIEznoc6Q47XAyW\",\"object\":\"chat.completion.chunk\","
                            "\"created\":1700000000,\"model\":\"gpt-3.5-turbo-0613\",\"choices\":[{\"index\":0,\"delta\":"
                            "{\"content\":\"";
    const QByteArray tail = "\"},\"finish_reason\":null}]}\n\n";
    QByteArray out;
    // The loop can overshoot by up to one event, roughly 230 bytes, so the spare 512 avoid a
    // reallocation.
    out.reserve(size + 512);
    // The fixed seed gives both benchmarks identical bytes for the same size.
    QRandomGenerator random(7);
    while (out.size() < size) {
        const QString word = words.at(random.bounded(qsizetype(words.size())));
        out += head + (QLatin1Char(' ') + word).toUtf8() + tail;
    }
    return out;
}

// Read sizes of 64 to 4096 bytes, fixed for every run.
std::vector<qsizetype> readSizes(qsizetype total)
{
    std::vector<qsizetype> sizes;
    QRandomGenerator random(11);
    for (qsizetype at = 0; at < total;) {
        // The upper bound of bounded() is exclusive, hence the + 1 to reach 4096. The sizes may
        // add up to more than the total, so the caller has to clip the last one.
        const qsizetype n = 64 + random.bounded(4096 - 64 + 1);
        sizes.push_back(n);
        at += n;
    }
    return sizes;
}

void streamPath(benchmark::State &state)
{
    const QByteArray stream = syntheticStream(state.range(0));
    const std::vector<qsizetype> sizes = readSizes(stream.size());
    for (auto _ : state) {
        OpenAIStreamParser parser;
        TextNotifier live;
        std::vector<OpenAIStreamEvent> events;
        qsizetype at = 0;
        // Runs after every feed, so text reaches the live value read by read; clear() keeps the
        // vector's capacity for the next one.
        const auto take = [&] {
            for (const OpenAIStreamEvent &event : events) {
                if (event.kind != OpenAIStreamEvent::Kind::Data)
                    continue;
                const OpenAIStreamChatCompletionModel chunk = OpenAIStreamChatCompletionModel::fromJson(event.data);
                // last() needs a non-empty list; each synthetic event carries exactly one choice.
                const auto &choice = chunk.choices.last();
                if (choice.delta.content)
                    live.append(*choice.delta.content);
            }
            events.clear();
        };
        for (qsizetype n : sizes) {
            // With 100 bytes left and a size of 4096, this feeds 100. Cuts fall anywhere, even
            // inside a multi-byte Arabic letter.
            const qsizetype length = std::min(n, stream.size() - at);
            parser.feed(QByteArrayView(stream).sliced(at, length), events);
            at += length;
            take();
        }
        // Events that only come out at the end of the stream still need a last take().
        parser.finish(events);
        take();
        benchmark::DoNotOptimize(live.value().size());
    }
    state.SetBytesProcessed(state.iterations() * stream.size());
}

void bareLoop(benchmark::State &state)
{
    const QByteArray stream = syntheticStream(state.range(0));
    for (auto _ : state) {
        qsizetype events = 0;
        qsizetype start = 0;
        while (start < stream.size()) {
            qsizetype end = stream.indexOf('\n', start);
            if (end < 0)
                end = stream.size();
            // "data: " is six bytes; the blank lines between events have length 0 and are skipped.
            if (end - start > 6 && stream.at(start) == 'd') {
                // fromRawData wraps the payload without copying, which holds because the stream
                // outlives the document.
                const QJsonDocument document = QJsonDocument::fromJson(
                    QByteArray::fromRawData(stream.constData() + start + 6, end - start - 6));
                events += document.isObject();
            }
            start = end + 1;
        }
        benchmark::DoNotOptimize(events);
    }
    state.SetBytesProcessed(state.iterations() * stream.size());
}

constexpr int64_t megabyte = 1 << 20;

} // namespace

BENCHMARK(bareLoop)->Arg(10 * megabyte)->Unit(benchmark::kMillisecond);
// Comparing bytes per second across the three lengths shows whether the cost per byte grows with
// the answer.
BENCHMARK(streamPath)->Arg(10 * megabyte)->Arg(1 * megabyte)->Arg(4 * megabyte)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
