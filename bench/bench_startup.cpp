// Start-up and memory of the real app beside a bare Qt Widgets window (the floor), measured in one run.
// Usage (needs a display, e.g. under xvfb-run): bench_startup [rounds, default 5]
// Start-up: process start to the splash's first frame. Memory: resident set on the idle home screen.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

struct Sample {
    double firstFrameMs = 0;
    double residentMiB = 0;
};

double residentMiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// Waits for the next line of the trace; nullopt when the program ended or went quiet for too long.
std::optional<QByteArray> nextLine(QProcess &process, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!process.canReadLine()) {
        if (process.state() != QProcess::Running || clock.elapsed() > timeoutMs)
            return std::nullopt;
        process.waitForReadyRead(100);
    }
    return process.readLine().trimmed();
}

// The app is idle on its home screen once the window has gone from the splash size back to a larger one
// and the library load behind it has had time to settle.
bool waitForHomeScreen(QProcess &process)
{
    bool shrunk = false;
    while (std::optional<QByteArray> line = nextLine(process, 30000)) {
        const QList<QByteArray> parts = line->split(' ');
        if (parts.value(0) != "window-size")
            continue;
        const int width = parts.value(1).toInt();
        if (width == 600)
            shrunk = true;
        else if (shrunk && width > 600)
            return true;
    }
    return false;
}

std::optional<Sample> measure(const QString &program, const QString &watchedWidget, bool untilHome)
{
    QTemporaryDir home;
    QFile config(home.filePath(QStringLiteral("tolvik.conf")));
    config.open(QIODevice::WriteOnly);
    config.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TOLVIK_TRACE_STARTUP"), watchedWidget);
    environment.insert(QStringLiteral("TOLVIK_CONFIG"), config.fileName());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));

    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setReadChannel(QProcess::StandardError);
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    std::optional<Sample> sample;
    while (std::optional<QByteArray> line = nextLine(process, 30000)) {
        if (*line == "first-frame") {
            sample = Sample{clock.nsecsElapsed() / 1e6, 0};
            break;
        }
    }
    if (sample && (!untilHome || waitForHomeScreen(process))) {
        QThread::sleep(3);
        sample->residentMiB = residentMiB(process.processId());
    } else {
        sample.reset();
    }
    process.kill();
    process.waitForFinished();
    return sample;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    std::vector<double> floorStart, floorMemory, appStart, appMemory;
    for (int round = 0; round < rounds; ++round) {
        const std::optional<Sample> floor = measure(QStringLiteral(FLOOR_WINDOW_EXE), QStringLiteral("floorWindow"), false);
        const std::optional<Sample> tolvik = measure(QStringLiteral(TOLVIK_APP_EXE), QStringLiteral("splashScreen"), true);
        if (!floor || !tolvik) {
            std::fprintf(stderr, "round %d: %s never reached its first frame or home screen\n", round + 1,
                         floor ? "tolvik" : "the floor window");
            return 1;
        }
        floorStart.push_back(floor->firstFrameMs);
        floorMemory.push_back(floor->residentMiB);
        appStart.push_back(tolvik->firstFrameMs);
        appMemory.push_back(tolvik->residentMiB);
    }
    const double startRatio = median(appStart) / median(floorStart);
    const double memoryRatio = median(appMemory) / median(floorMemory);
    std::printf("%-28s %10s %10s %8s %6s\n", "median of rounds", "tolvik", "floor", "ratio", "goal");
    std::printf("%-28s %8.1f ms %7.1f ms %7.2fx %5.1fx %s\n", "start to first frame", median(appStart),
                median(floorStart), startRatio, 1.5, startRatio <= 1.5 ? "met" : "MISSED");
    std::printf("%-28s %7.1f MiB %6.1f MiB %7.2fx %5.1fx %s\n", "resident on idle home", median(appMemory),
                median(floorMemory), memoryRatio, 2.0, memoryRatio <= 2.0 ? "met" : "MISSED");
    return 0;
}
