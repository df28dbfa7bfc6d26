/*
 * Runs one espeak-ng process per job and settles the job's future with sound, with empty sound or
 * with a failure. `run` connects the process's signals, starts it and returns without waiting;
 * `finish` later judges the exit and hands the collected output to `soundOfWave`. The signal
 * handlers share ownership of the job, so it lives while its process can still report. The stop
 * flag belongs to the synthesizer and must be set before `killAll`, or the killed jobs end as
 * failures.
 */
#include "espeak_processes.h"

#include "built_in_voice.h"
#include "core/text_error.h"

#include <QProcess>

SpeechJob::SpeechJob(QString text, QString voice) : text(std::move(text)), voice(std::move(voice))
{
    promise.start();
}

SpeechJob::~SpeechJob()
{
    // `answer` and `fail` both finish the promise, so a job settled by either is left as it is.
    if (!promise.future().isFinished())
        answer({});
}

void SpeechJob::answer(SpeechPcm pcm)
{
    promise.addResult(std::move(pcm));
    promise.finish();
}

void SpeechJob::fail(const QString &why)
{
    promise.setException(std::make_exception_ptr(TextError(why)));
    promise.finish();
}

EspeakProcesses::EspeakProcesses(const std::atomic_bool &stopped) : m_stopped(stopped) {}

EspeakProcesses::~EspeakProcesses()
{
    const QList<QProcess *> processes = findChildren<QProcess *>(Qt::FindDirectChildrenOnly);
    for (QProcess *process : processes) {
        process->kill();
        process->waitForFinished();
    }
}

void EspeakProcesses::run(std::shared_ptr<SpeechJob> job)
{
    if (m_stopped.load())
        return job->answer({});
    const QString program = built_in_voice::espeakProgram();
    if (program.isEmpty())
        return job->fail(QStringLiteral("the built-in voice needs the espeak-ng program, which is not installed (not found on PATH)"));
    auto *process = new QProcess(this);
    connect(process, &QProcess::started, this, [process, job] {
        // On standard input the text stays off the command line, whatever its length.
        process->write(job->text.toUtf8());
        // The channel closes once the buffered text is written; that end of input tells the
        // program the text is complete.
        process->closeWriteChannel();
    });
    connect(process, &QProcess::finished, this, [this, process, job](int exitCode, QProcess::ExitStatus status) {
        finish(process, job, exitCode, status == QProcess::CrashExit);
    });
    connect(process, &QProcess::errorOccurred, this, [process, job](QProcess::ProcessError error) {
        // Any other error is followed by `finished`.
        if (error != QProcess::FailedToStart)
            return;
        job->fail(QStringLiteral("the built-in voice cannot start espeak-ng: %1").arg(process->errorString()));
        process->deleteLater();
    });
    // Started only after the connections above, since a failed start may be reported from within
    // this call.
    process->start(program, {QStringLiteral("--stdin"), QStringLiteral("--stdout"), QStringLiteral("-b"), QStringLiteral("1"),
                             QStringLiteral("-v"), job->voice});
}

void EspeakProcesses::killAll()
{
    const QList<QProcess *> processes = findChildren<QProcess *>(Qt::FindDirectChildrenOnly);
    for (QProcess *process : processes)
        process->kill();
}

void EspeakProcesses::finish(QProcess *process, const std::shared_ptr<SpeechJob> &job, int exitCode, bool crashed)
{
    // Deleted later, not now: this runs inside the process's own signal, and its output is still
    // read below.
    process->deleteLater();
    if (m_stopped.load())
        return job->answer({});
    if (crashed)
        return job->fail(QStringLiteral("the built-in voice failed: espeak-ng stopped unexpectedly"));
    if (exitCode != 0) {
        const QString said = QString::fromLocal8Bit(process->readAllStandardError()).trimmed();
        return job->fail(QStringLiteral("the built-in voice failed: espeak-ng ended with code %1 (%2)").arg(exitCode).arg(said));
    }
    try {
        // `soundOfWave` throws before `answer` is entered, so the job is still open for `fail`.
        job->answer(soundOfWave(process->readAllStandardOutput()));
    } catch (const TextError &error) {
        job->fail(error.text());
    }
}
