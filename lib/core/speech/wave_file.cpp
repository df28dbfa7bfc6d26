/*
 * Builds the two parts of a 16-bit mono WAVE file: a header whose numbers are laid out byte by
 * byte in little-endian order, and samples brought into the same order.
 */
#include "wave_file.h"

#include <QtEndian>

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

} // namespace

QByteArray waveHeader(qint64 dataBytes, int sampleRate)
{
    constexpr quint16 channels = 1;
    constexpr quint16 bitsPerSample = 16;
    constexpr quint16 blockAlign = channels * bitsPerSample / 8;
    QByteArray out;
    out.reserve(44);
    out.append("RIFF");
    // The size leaves out the 8 bytes up to its own end: 1000 sample bytes give 36 + 1000 = 1036.
    appendLe32(out, quint32(36 + dataBytes));
    out.append("WAVEfmt ");
    appendLe32(out, 16);
    appendLe16(out, 1); // PCM
    appendLe16(out, channels);
    appendLe32(out, quint32(sampleRate));
    // Bytes a second: 22050 samples of 2 bytes give 44100.
    appendLe32(out, quint32(sampleRate) * blockAlign);
    appendLe16(out, blockAlign);
    appendLe16(out, bitsPerSample);
    out.append("data");
    appendLe32(out, quint32(dataBytes));
    return out;
}

QByteArray littleEndianSamples(const QByteArray &samples)
{
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN)
        return samples;
    QByteArray out(samples.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i + 1 < samples.size(); i += 2) {
        out[i] = samples.at(i + 1);
        out[i + 1] = samples.at(i);
    }
    return out;
}
