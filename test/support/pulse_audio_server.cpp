/*
 * Runs a pulseaudio process inside a temporary folder and points this process's sound clients at
 * it. The constructor blocks until the server's socket exists or a step fails; a failure leaves
 * its reason in m_failure, which isRunning() reads, and PULSE_SERVER as it was. The destructor
 * waits for the process to end before the members go, so the folder is still there while the
 * server shuts down.
 */
#include "pulse_audio_server.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <csignal>
#include <sys/prctl.h>

PulseAudioServer::PulseAudioServer()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (program.isEmpty()) {
        m_failure = QStringLiteral("pulseaudio is not installed (scripts/install-deps.sh installs it)");
        return;
    }
    const QString socket = m_runtime.filePath(QStringLiteral("native"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Home, configuration and runtime paths all lead to the temporary folder, which keeps the
    // user's own sound settings and running server out of the test.
    environment.insert(QStringLiteral("HOME"), m_runtime.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_runtime.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"), m_runtime.path());
    m_process.setProcessEnvironment(environment);
    // Merged so that the failure text below also carries what the server wrote to its error
    // output.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // The server goes with the test, even when the test is killed.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // The socket comes last, so once it exists every device is in place.
    m_process.start(program, {
        QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
        QStringLiteral("-n"),
        QStringLiteral("--load=module-null-sink sink_name=test_speakers"),
        QStringLiteral("--load=module-null-source source_name=%1 description=\"%2\"").arg(QLatin1String(microphoneId), QLatin1String(microphoneLabel)),
        QStringLiteral("--load=module-virtual-source source_name=%1 master=%2 source_properties='device.description=\"%3\"'")
            .arg(QLatin1String(virtualId), QLatin1String(microphoneId), QLatin1String(virtualLabel)),
        QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=%1").arg(socket),
    });
    if (!m_process.waitForStarted(10000)) {
        m_failure = QStringLiteral("pulseaudio did not start: ") + m_process.errorString();
        return;
    }
    const QDeadlineTimer deadline(15000);
    while (!QFileInfo::exists(socket)) {
        if (m_process.state() == QProcess::NotRunning || deadline.hasExpired()) {
            m_failure = QStringLiteral("pulseaudio did not come up: ") + QString::fromLocal8Bit(m_process.readAll());
            return;
        }
        // Serves as the pause between looks at the socket, yet returns early if the server exits,
        // so a failed start is reported without waiting out the 15 seconds.
        m_process.waitForFinished(50);
    }
    // Set only once the socket is there; child processes started later, such as pactl in
    // isPlaying(), inherit it and so reach this server.
    qputenv("PULSE_SERVER", ("unix:" + socket).toLocal8Bit());
}

bool PulseAudioServer::isPlaying() const
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("sink-inputs")});
    // A pactl that is missing or takes over five seconds counts as not playing.
    if (!pactl.waitForFinished(5000))
        return false;
    return pactl.readAllStandardOutput().contains("Corked: no");
}

PulseAudioServer::~PulseAudioServer()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000))
        m_process.kill();
    // Lets a killed process be collected; after a normal exit it returns at once.
    m_process.waitForFinished(2000);
}
