#pragma once
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// Records what plays into the test speakers of PulseAudioServer (through the null sink's monitor) and
// measures it with sox. Start it after the server.
class SpeakerCapture {
public:
    SpeakerCapture();
    ~SpeakerCapture();
    bool isRecording() const { return m_failure.isEmpty(); }
    QString failure() const { return m_failure; }
    // Ends the recording; the RMS amplitude sox measures over it (0 is silence, 1 full scale), or -1
    // when it cannot be measured (failure() says why).
    double stopAndMeasureRms();

    static constexpr int sampleRate = 22050;

private:
    QTemporaryDir m_dir;
    QProcess m_recorder;
    QString m_failure;
};
