// The stream line splitter and chunk decoder: the same bytes whole, one byte at a time, or in
// pieces cut by the input itself give the same events, and no input crashes the decoder.
#include "openai/openai_models.h"
#include "openai/openai_stream_parser.h"

#include <cstdint>
#include <cstdlib>

namespace {

std::vector<OpenAIStreamEvent> parse(QByteArrayView bytes, const std::vector<qsizetype> &cuts)
{
    OpenAIStreamParser parser;
    std::vector<OpenAIStreamEvent> out;
    qsizetype at = 0;
    for (qsizetype cut : cuts) {
        parser.feed(bytes.sliced(at, cut - at), out);
        at = cut;
    }
    parser.feed(bytes.sliced(at), out);
    parser.finish(out);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::vector<OpenAIStreamEvent> whole = parse(bytes, {});

    std::vector<qsizetype> everyByte;
    for (qsizetype i = 1; i < bytes.size(); ++i)
        everyByte.push_back(i);

    // Pieces of 1 to 16 bytes, their lengths drawn from the input so each input cuts itself its own way.
    std::vector<qsizetype> pieces;
    quint32 state = 2166136261u ^ quint32(size);
    for (qsizetype at = 0;;) {
        state = (state ^ (at < bytes.size() ? quint8(bytes[at]) : 0)) * 16777619u;
        at += 1 + qsizetype(state % 16);
        if (at >= bytes.size())
            break;
        pieces.push_back(at);
    }

    if (parse(bytes, everyByte) != whole || parse(bytes, pieces) != whole)
        std::abort();

    for (const OpenAIStreamEvent &event : whole) {
        if (event.kind != OpenAIStreamEvent::Kind::Data)
            continue;
        try {
            const OpenAIStreamChatCompletionModel chunk = OpenAIStreamChatCompletionModel::fromMap(event.json);
            for (const auto &choice : chunk.choices)
                (void)choice.delta.content.value_or(QString()).size();
        } catch (const std::exception &) {
            // A data line that is no chunk fails the stream; that is no crash.
        }
    }
    return 0;
}
