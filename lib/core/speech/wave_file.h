#pragma once
#include <QByteArray>

// Speech as 16-bit signed mono samples in little-endian order, as a WAVE file holds them, at
// `sampleRate` samples a second.
struct SpeechPcm {
    QByteArray samples;
    int sampleRate = 0;
};

// The 44-byte RIFF/WAVE header before `dataBytes` bytes of 16-bit mono little-endian samples.
QByteArray waveHeader(qint64 dataBytes, int sampleRate);

// The sound of a WAVE of 16-bit mono PCM as the espeak-ng program writes it to a pipe: the program
// cannot rewind to fill in the sizes, so its header holds placeholders (0x7FFFFxxx) and the samples run
// to the end of `wave`. A data size that fits is kept. Throws TextError when `wave` is not such a WAVE.
SpeechPcm soundOfWave(const QByteArray &wave);
