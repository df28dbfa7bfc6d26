/*
 * Builds the path and settings of a recording, picks its input and steps the elapsed-time text,
 * keeping no state.
 */
#include "voice_recording.h"

namespace voice_recording {

QString recordingPath(const QString &applicationSupportFolder)
{
    return applicationSupportFolder + QLatin1Char('/') + fileName;
}

RecordConfig recordConfig(std::optional<InputDevice> device)
{
    RecordConfig config;
    config.encoder = AudioEncoder::aacLc;
    config.bitRate = 128000;
    config.sampleRate = 44100;
    config.numChannels = 2;
    config.device = std::move(device);
    return config;
}

std::optional<InputDevice> lastRealInputDevice(const QList<InputDevice> &devices)
{
    // Walks from the back, so the first match is the last suitable input.
    for (auto it = devices.crbegin(); it != devices.crend(); ++it) {
        if (!it->label.contains(QLatin1String("virtual")))
            return *it;
    }
    return std::nullopt;
}

Tick nextTick(const QString &timeRecord)
{
    // Only the part after the last colon counts: "0:09" gives "0:10" and 10.
    const int seconds = timeRecord.section(QLatin1Char(':'), -1).toInt() + 1;
    return {QStringLiteral("0:") + (seconds < 10 ? QStringLiteral("0") : QString()) + QString::number(seconds), seconds};
}

} // namespace voice_recording
