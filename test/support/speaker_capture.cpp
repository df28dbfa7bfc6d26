/*
 * Recording runs in a parec child process that writes raw samples straight to a file in the
 * temporary folder; measuring ends that child and hands the file to sox. Both commands must agree
 * on rate, sample width and channel count, because a raw file has no header to tell sox. A failed
 * start leaves its text in m_failure, and a later measurement then returns -1 at once.
 */
#include "speaker_capture.h"

#include <QRegularExpression>
#include <csignal>
#include <sys/prctl.h>

SpeakerCapture::SpeakerCapture()
{
    m_recorder.setStandardOutputFile(m_dir.filePath(QStringLiteral("speakers.raw")));
    // Linux sends parec SIGTERM when the thread that started it dies, so a crashed test that never
    // reaches the destructor leaves no recorder behind.
    m_recorder.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_recorder.start(QStringLiteral("parec"), {QStringLiteral("--device=test_speakers.monitor"), QStringLiteral("--raw"),
                                               QStringLiteral("--format=s16le"), QStringLiteral("--channels=1"),
                                               QStringLiteral("--rate=%1").arg(sampleRate)});
    if (!m_recorder.waitForStarted(5000))
        m_failure = QStringLiteral("parec did not start: ") + m_recorder.errorString();
}

SpeakerCapture::~SpeakerCapture()
{
    if (m_recorder.state() != QProcess::NotRunning) {
        m_recorder.kill();
        m_recorder.waitForFinished(2000);
    }
}

double SpeakerCapture::stopAndMeasureRms()
{
    if (!m_failure.isEmpty())
        return -1;
    // parec has to be gone before sox reads the file, or the samples would still be growing; the
    // kill covers one that ignores SIGTERM.
    m_recorder.terminate();
    if (!m_recorder.waitForFinished(5000)) {
        m_recorder.kill();
        m_recorder.waitForFinished(2000);
    }
    QProcess sox;
    // sox prints its stat report on standard error, so readAll() sees it only with the channels
    // merged.
    sox.setProcessChannelMode(QProcess::MergedChannels);
    sox.start(QStringLiteral("sox"), {QStringLiteral("-t"), QStringLiteral("raw"), QStringLiteral("-r"), QString::number(sampleRate),
                                      QStringLiteral("-e"), QStringLiteral("signed-integer"), QStringLiteral("-b"), QStringLiteral("16"),
                                      QStringLiteral("-c"), QStringLiteral("1"), m_dir.filePath(QStringLiteral("speakers.raw")),
                                      QStringLiteral("-n"), QStringLiteral("stat")});
    if (!sox.waitForFinished(30000)) {
        m_failure = QStringLiteral("sox did not finish");
        return -1;
    }
    const QString report = QString::fromLocal8Bit(sox.readAll());
    const QRegularExpressionMatch rms = QRegularExpression(QStringLiteral("RMS\\s+amplitude:\\s+([0-9.]+)")).match(report);
    if (!rms.hasMatch()) {
        m_failure = QStringLiteral("sox gave no RMS amplitude: ") + report;
        return -1;
    }
    return rms.captured(1).toDouble();
}
