#pragma once
#include "platform/audio_recorder.h"

#include <QList>
#include <QString>
#include <optional>

// The fixed parts of a spoken question: where it is recorded, how, from which input, for how long.
namespace voice_recording {

// One file in the application-support folder, reused by every recording.
inline const QString fileName = QStringLiteral("record_audio_for_search.m4a");
// The tick that would count past this ends the recording.
inline constexpr int maxSeconds = 59;

QString recordingPath(const QString &applicationSupportFolder);

// AAC-LC, 128000 bit/s, 44100 samples a second, two channels.
RecordConfig recordConfig(std::optional<InputDevice> device);

// The last input whose label does not contain "virtual".
std::optional<InputDevice> lastRealInputDevice(const QList<InputDevice> &devices);

// The elapsed-time text one second after `timeRecord` ("0:" and two-digit seconds), and those seconds.
struct Tick {
    QString text;
    int seconds = 0;
};
Tick nextTick(const QString &timeRecord);

} // namespace voice_recording
