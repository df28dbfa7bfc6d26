#include "app_delegate.h"
#include "main_common.h"
#include "main_window.h"
#include "platform/plugin_registry.h"
#include "startup_trace.h"

#include <QCoroTask>
#include <QTimer>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

QCoro::Task<> start(PluginRegistry &registry, MainWindow &window)
{
    MyApp *root = co_await mainCommon(registry);
    window.setContent(root);
    root->start();
}

} // namespace

int main(int argc, char **argv)
{
#ifdef __GLIBC__
    // Big buffers (decoded pictures, window contents) go back to the system when freed. Left alone, glibc
    // raises this threshold after the first big free and keeps every later big buffer in the heap for good.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    AppDelegate app(argc, argv);
    StartupTrace::installIfRequested(app);
    PluginRegistry registry;
    MainWindow window(registry);
    QTimer::singleShot(0, &window, [&] { start(registry, window); });
    return app.exec();
}
