// The stream line splitter and chunk decoder: the same bytes whole, one byte at a time, or in
// pieces cut by the input itself give the same events, and the decoder reads every event as a chunk
// taken from Qt's JSON document.
#include "openai/openai_models.h"
#include "openai/openai_stream_parser.h"
#include "reference_chunk_decoder.h"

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

void sameAsReference(const QByteArray &json)
{
    std::optional<OpenAIStreamChatCompletionModel> fast;
    try {
        fast = OpenAIStreamChatCompletionModel::fromJson(json);
    } catch (const std::exception &) {
    }
    if (fast != ReferenceChunkDecoder::decode(json))
        std::abort();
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
        if (event.kind == OpenAIStreamEvent::Kind::Data)
            sameAsReference(event.data);
    }
    // The decoder on the raw input too, when it is UTF-8 as every line of a stream must be.
    if (isValidUtf8(bytes))
        sameAsReference(bytes.toByteArray());
    return 0;
}
