#pragma once
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A private PulseAudio server for one test program: a null sink to play into, a silent microphone
// labelled "Test Microphone", and after it an input labelled "virtual microphone". Sound clients of this
// process are pointed at it, so start it before anything touches audio.
class PulseAudioServer {
public:
    PulseAudioServer();
    ~PulseAudioServer();
    bool isRunning() const { return m_failure.isEmpty(); }
    // Why no server could start ("" when it runs).
    QString failure() const { return m_failure; }
    // Whether some client's stream is playing into the speakers right now (not corked).
    bool isPlaying() const;

    static constexpr const char *microphoneId = "test_microphone";
    static constexpr const char *microphoneLabel = "Test Microphone";
    static constexpr const char *virtualId = "test_virtual_input";
    static constexpr const char *virtualLabel = "virtual microphone";

private:
    QTemporaryDir m_runtime;
    QProcess m_process;
    QString m_failure;
};
