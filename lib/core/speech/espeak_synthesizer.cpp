/*
 * Hands each text to a worker thread and returns a future at once. `synthesize` and `stop` only
 * post calls to the processes' object, which handles them in the order posted.
 */
#include "espeak_synthesizer.h"

#include "core/speech/espeak_processes.h"

EspeakSynthesizer::EspeakSynthesizer() : m_processes(new EspeakProcesses(m_stopped))
{
    m_processes->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_processes, &QObject::deleteLater);
    m_thread.setObjectName(QStringLiteral("speech synthesis"));
    m_thread.start();
}

EspeakSynthesizer::~EspeakSynthesizer()
{
    // The flag goes up before the thread quits, so a job still starting or ending there finds it
    // set.
    stop();
    // Jobs not run yet are dropped with the processes' object and end without samples.
    m_thread.quit();
    m_thread.wait();
}

QFuture<SpeechPcm> EspeakSynthesizer::synthesize(QString text, QString voice)
{
    auto job = std::make_shared<SpeechJob>(std::move(text), std::move(voice));
    QFuture<SpeechPcm> future = job->promise.future();
    EspeakProcesses *processes = m_processes;
    QMetaObject::invokeMethod(processes, [processes, job] { processes->run(job); }, Qt::QueuedConnection);
    return future;
}

void EspeakSynthesizer::stop()
{
    // Set before `killAll` is posted: runs queued ahead of it then end without starting a program.
    m_stopped.store(true);
    EspeakProcesses *processes = m_processes;
    QMetaObject::invokeMethod(processes, [processes] { processes->killAll(); }, Qt::QueuedConnection);
}
