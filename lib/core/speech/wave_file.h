#pragma once
#include <QByteArray>

// The 44-byte RIFF/WAVE header before `dataBytes` bytes of 16-bit mono little-endian samples.
QByteArray waveHeader(qint64 dataBytes, int sampleRate);

// Samples in machine order as the little-endian bytes a WAVE file holds.
QByteArray littleEndianSamples(const QByteArray &samples);
