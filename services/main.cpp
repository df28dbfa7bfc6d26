/*
 * Runs a local HTTP server: options pick its profile, port and faults, each registered route
 * module installs its routes, and the event loop then runs until a signal or shutdownRequested
 * ends it. SIGTERM and SIGINT reach the loop through a pipe, because a signal handler must not
 * call into Qt.
 */
#include "core/http_server.h"
#include "core/route_modules.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>
#include <csignal>
#include <unistd.h>

namespace {

int signalPipe[2];

void onSignal(int)
{
    const char byte = 1;
    // write() is async-signal-safe; the byte's value is irrelevant, it only makes the pipe
    // readable and so wakes the notifier.
    [[maybe_unused]] auto written = ::write(signalPipe[1], &byte, 1);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Loopback stand-in for the services Tolvik talks to."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("port"), QStringLiteral("Port to listen on (0: any free port)."), QStringLiteral("port"), QStringLiteral("0")});
    parser.addOption({QStringLiteral("profile"), QStringLiteral("test (fast, exact answers) or demo (paced, readable)."),
                      QStringLiteral("profile"), QStringLiteral("test")});
    parser.addOption({QStringLiteral("fault"), QStringLiteral("Switch a fault on: PATH_PREFIX=MODE (repeatable)."), QStringLiteral("fault")});
    parser.process(app);

    HttpServer server(parser.value(QStringLiteral("profile")));
    for (RouteModule *module : RouteModule::all())
        module->install(server);
    for (const QString &fault : parser.values(QStringLiteral("fault"))) {
        const auto eq = fault.indexOf(QLatin1Char('='));
        // Splits at the first '=', so a mode may contain another one; an entry with no '=' or an
        // empty path is skipped silently.
        if (eq > 0)
            server.setFault(fault.left(eq), fault.mid(eq + 1));
    }
    if (!server.listen(parser.value(QStringLiteral("port")).toUShort())) {
        QTextStream(stderr) << "tolvik-standin: cannot listen on port " << parser.value(QStringLiteral("port")) << "\n";
        return 1;
    }

    // The pipe has to exist before the handlers are installed, since they write to it.
    if (::pipe(signalPipe) == 0) {
        std::signal(SIGTERM, onSignal);
        std::signal(SIGINT, onSignal);
        auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    }
    QObject::connect(&server, &HttpServer::shutdownRequested, &app, &QCoreApplication::quit);

    // Qt::endl flushes, so a process reading this output gets the line before exec() blocks.
    QTextStream(stdout) << "listening on " << server.baseUrl() << Qt::endl;
    return app.exec();
}
