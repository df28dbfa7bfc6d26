/*
 * Writes and reads the WAVE framing around 16-bit mono samples. `soundOfWave` walks the chunks
 * behind the 12-byte RIFF header, takes the rate from the format chunk and returns at the data
 * chunk, so the format has to come first. Numbers pass through the little-endian helpers, which
 * makes the result independent of the host's byte order.
 */
#include "wave_file.h"

#include "core/text_error.h"

#include <QtEndian>
#include <algorithm>

namespace {

void appendLe32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void appendLe16(QByteArray &out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

// Does not check the range: the caller makes sure two bytes exist at `at`.
quint16 le16At(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

quint32 le32At(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

[[noreturn]] void unreadable(const QString &why)
{
    throw TextError(QStringLiteral("the built-in voice gave no sound it can read (%1)").arg(why));
}

} // namespace

QByteArray waveHeader(qint64 dataBytes, int sampleRate)
{
    constexpr quint16 channels = 1;
    constexpr quint16 bitsPerSample = 16;
    constexpr quint16 blockAlign = channels * bitsPerSample / 8;
    QByteArray out;
    out.reserve(44);
    out.append("RIFF");
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, so 1000 bytes of samples give
    // 1036.
    appendLe32(out, quint32(36 + dataBytes));
    out.append("WAVEfmt ");
    appendLe32(out, 16);
    appendLe16(out, 1); // PCM
    appendLe16(out, channels);
    appendLe32(out, quint32(sampleRate));
    appendLe32(out, quint32(sampleRate) * blockAlign);
    appendLe16(out, blockAlign);
    appendLe16(out, bitsPerSample);
    out.append("data");
    appendLe32(out, quint32(dataBytes));
    return out;
}

SpeechPcm soundOfWave(const QByteArray &wave)
{
    if (wave.size() < 12 || !wave.startsWith("RIFF") || wave.mid(8, 4) != "WAVE")
        unreadable(QStringLiteral("not a WAVE"));
    int sampleRate = 0;
    qsizetype at = 12;
    while (at + 8 <= wave.size()) {
        const QByteArray id = wave.mid(at, 4);
        const qint64 size = le32At(wave, at + 4);
        const qsizetype body = at + 8;
        if (id == "fmt ") {
            if (size < 16 || body + 16 > wave.size())
                unreadable(QStringLiteral("its format is cut short"));
            if (le16At(wave, body) != 1 || le16At(wave, body + 2) != 1 || le16At(wave, body + 14) != 16)
                unreadable(QStringLiteral("not 16-bit mono PCM"));
            // A rate too large for int turns negative here and is refused with zero.
            sampleRate = int(le32At(wave, body + 4));
            if (sampleRate <= 0)
                unreadable(QStringLiteral("no sample rate"));
        } else if (id == "data") {
            if (sampleRate == 0)
                unreadable(QStringLiteral("sound before its format"));
            // A placeholder size gives way to what is there: 1001 bytes after the chunk's header
            // give 1001, then 1000 whole-sample bytes.
            const qsizetype bytes = qsizetype(std::min<qint64>(size, wave.size() - body));
            // Whole samples only: a stream cut in the middle of one drops its first byte.
            return {wave.mid(body, bytes - bytes % 2), sampleRate};
        }
        // Chunks are padded to an even length: a 5-byte chunk is followed by one filler byte, so
        // the next starts at body + 6.
        at = body + qsizetype(size) + qsizetype(size % 2);
    }
    unreadable(QStringLiteral("no sound data"));
}
