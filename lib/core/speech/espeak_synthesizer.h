#pragma once
#include "core/speech/wave_file.h"

#include <QFuture>
#include <QString>
#include <QThread>
#include <atomic>

class EspeakProcesses;

// The built-in voice: the espeak-ng program (GPL, so run and never linked), one process per piece of
// speech. The processes are started and read on the synthesizer's own thread, so the caller's thread
// never waits for one. Destroying the synthesizer kills what still runs and reaps it before returning.
class EspeakSynthesizer {
public:
    EspeakSynthesizer();
    ~EspeakSynthesizer();
    EspeakSynthesizer(const EspeakSynthesizer &) = delete;
    EspeakSynthesizer &operator=(const EspeakSynthesizer &) = delete;

    // Speaks `text` with the espeak-ng voice named `voice`. The future fails with a TextError when the
    // program is not on PATH, cannot start, has no such voice or gives no readable sound.
    QFuture<SpeechPcm> synthesize(QString text, QString voice);

    // Kills the running program at once; its job and every later one end without samples.
    void stop();

private:
    std::atomic_bool m_stopped = false;
    QThread m_thread;
    EspeakProcesses *m_processes; // lives on m_thread, deleted when it ends
};
