/*
 * Runs espeak-ng on a single worker thread and delivers each text's samples through a future.
 * synthesize() queues a job, speak() runs it on the worker, and espeak-ng hands the sound in parts
 * to collect(), which finds its Job through the user data. The engine starts with the first job
 * that needs it, and failures travel to the caller as a TextError in the future.
 */
#include "espeak_synthesizer.h"

#include "core/text_error.h"

#include <QPromise>
#include <espeak-ng/speak_lib.h>

namespace {

// What one job collects from espeak-ng's callback.
struct Job {
    QByteArray samples;
    const std::atomic_bool *stop = nullptr;
};

int collect(short *wav, int count, espeak_EVENT *events)
{
    auto *job = static_cast<Job *>(events ? events->user_data : nullptr);
    if (!job)
        return 0;
    // count is in samples, not bytes: 100 samples append 200 bytes, in the machine's own byte
    // order.
    if (wav && count > 0)
        job->samples.append(reinterpret_cast<const char *>(wav), qsizetype(count) * qsizetype(sizeof(short)));
    // Non-zero tells espeak-ng to abandon the text.
    return job->stop && job->stop->load() ? 1 : 0;
}

// Runs on the synthesis thread only; the sample rate, or 0 when espeak-ng cannot start.
int startedEngine()
{
    // Runs once per process, so a failed start is remembered too and is not tried again.
    static const int sampleRate = [] {
        // By default espeak-ng ends the process when its data is missing; the option makes it
        // return an error instead.
        const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
        if (rate <= 0)
            return 0;
        espeak_SetSynthCallback(collect);
        return rate;
    }();
    return sampleRate;
}

SpeechPcm speak(const QString &text, const QString &voice, const std::atomic_bool *stop)
{
    const int rate = startedEngine();
    if (rate == 0)
        throw TextError(QStringLiteral("the built-in voice cannot start (espeak-ng data missing?)"));
    if (espeak_SetVoiceByName(voice.toUtf8().constData()) != EE_OK)
        throw TextError(QStringLiteral("the built-in voice has no voice named %1").arg(voice));
    Job job{{}, stop};
    const QByteArray utf8 = text.toUtf8();
    // The size includes the terminating NUL. In synchronous mode the call returns after the last
    // callback, so job and utf8 can live on the stack.
    const espeak_ERROR result = espeak_Synth(utf8.constData(), size_t(utf8.size()) + 1, 0, POS_CHARACTER, 0,
                                             espeakCHARS_UTF8, nullptr, &job);
    // An error after a stop is expected and not reported; the samples so far are returned, and the
    // caller has to check the flag.
    if (result != EE_OK && !(stop && stop->load()))
        throw TextError(QStringLiteral("the built-in voice failed to speak"));
    return {job.samples, rate};
}

} // namespace

EspeakSynthesizer &EspeakSynthesizer::instance()
{
    static EspeakSynthesizer synthesizer;
    return synthesizer;
}

EspeakSynthesizer::EspeakSynthesizer()
{
    m_worker.setMaxThreadCount(1);
    // Keep the one thread: espeak-ng's state was set up on it.
    m_worker.setExpiryTimeout(-1);
}

QFuture<SpeechPcm> EspeakSynthesizer::synthesize(QString text, QString voice, std::shared_ptr<std::atomic_bool> stop)
{
    // Shared because QPromise can only be moved, while the pool stores the job as a copyable
    // std::function.
    auto promise = std::make_shared<QPromise<SpeechPcm>>();
    QFuture<SpeechPcm> future = promise->future();
    promise->start();
    m_worker.start([promise, text = std::move(text), voice = std::move(voice), stop = std::move(stop)] {
        try {
            // A job stopped while still queued skips the engine but delivers an empty result, so
            // whoever awaits the future still gets a value.
            if (stop && stop->load())
                promise->addResult(SpeechPcm{});
            else
                promise->addResult(speak(text, voice, stop.get()));
        } catch (const TextError &failure) {
            promise->setException(std::make_exception_ptr(failure));
        }
        // Needed after a result and after an exception alike, as the future does not count as
        // finished before it.
        promise->finish();
    });
    return future;
}
