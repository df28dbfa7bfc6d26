#pragma once
#include <QByteArray>
#include <QFuture>
#include <QString>
#include <QThreadPool>
#include <atomic>
#include <memory>

// Speech as 16-bit signed mono samples in machine order, at `sampleRate` samples a second.
struct SpeechPcm {
    QByteArray samples;
    int sampleRate = 0;
};

// The built-in voice: espeak-ng synthesizing into memory. espeak-ng keeps global state and is not
// re-entrant, so the whole process shares one synthesizer whose jobs run one after another on one thread.
class EspeakSynthesizer {
public:
    static EspeakSynthesizer &instance();

    // Speaks `text` with the espeak-ng voice named `voice`. Setting `stop` ends the job early with what
    // was made so far. The future fails (with a TextError) when espeak-ng cannot start or has no such voice.
    QFuture<SpeechPcm> synthesize(QString text, QString voice, std::shared_ptr<std::atomic_bool> stop = {});

private:
    EspeakSynthesizer();
    QThreadPool m_worker;
};
