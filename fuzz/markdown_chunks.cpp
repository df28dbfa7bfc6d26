// A streamed answer is cut into the same top-level pieces however it arrives: whole, one character at a
// time, or in pieces of sizes taken from the input. The pieces cover the text without gaps, and the
// marks-free text of any input comes out without failing.
#include "core/markdown/markdown_chunker.h"
#include "core/markdown/markdown_text.h"

#include <cstdint>
#include <functional>

namespace {

using Chunk = MarkdownChunker::Chunk;

QList<Chunk> cut(const QString &text, const std::function<qsizetype(qsizetype)> &pieceAt)
{
    MarkdownChunker chunker;
    QList<Chunk> chunks;
    QString grown;
    qsizetype step = 0;
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype size = std::max<qsizetype>(1, pieceAt(step++));
        grown += text.mid(at, size);
        at += size;
        chunker.scan(grown);
        chunks += chunker.takeClosed();
    }
    if (grown != text)
        __builtin_trap();
    chunker.finish(grown);
    return chunks + chunker.takeClosed();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t seed = data[0];
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    MarkdownChunker whole;
    whole.finish(text);
    const QList<Chunk> expected = whole.takeClosed();
    qsizetype covered = 0;
    for (const Chunk &c : expected) {
        if (c.start != covered || c.end <= c.start)
            __builtin_trap();
        covered = c.end;
    }
    if (covered != text.size())
        __builtin_trap();
    if (cut(text, [](qsizetype) { return qsizetype(1); }) != expected)
        __builtin_trap();
    if (cut(text, [&](qsizetype step) { return qsizetype(1 + (seed * 31 + step * 17) % 23); }) != expected)
        __builtin_trap();
    markdownToPlainText(text);
    return 0;
}
