#pragma once
#include "core/speech/wave_file.h"

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>
#include <atomic>
#include <memory>

class QProcess;

// One piece for the espeak-ng program and the future waiting for its sound.
struct SpeechJob {
    SpeechJob(QString text, QString voice);
    // A job dropped unanswered (its synthesizer went away first) ends without samples: a cancelled
    // future would have no result to read.
    ~SpeechJob();
    void answer(SpeechPcm pcm);
    void fail(const QString &why);

    QString text;
    QString voice;
    QPromise<SpeechPcm> promise;
};

// The espeak-ng processes of one synthesizer, living on its thread: each job runs the program with its
// text on standard input and reads the WAVE on standard output to the end of the stream.
class EspeakProcesses : public QObject {
public:
    // Once `stopped` is set, jobs end without samples instead of starting the program.
    explicit EspeakProcesses(const std::atomic_bool &stopped);
    // Kills and reaps the programs still running, so none outlives the synthesizer.
    ~EspeakProcesses() override;

    void run(std::shared_ptr<SpeechJob> job);
    // Kills every running program at once; with `stopped` set their jobs end without samples.
    void killAll();

private:
    void finish(QProcess *process, const std::shared_ptr<SpeechJob> &job, int exitCode, bool crashed);

    const std::atomic_bool &m_stopped;
};
