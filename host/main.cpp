#include "app_delegate.h"
#include "main_common.h"
#include "main_window.h"
#include "platform/plugin_registry.h"
#include "startup_trace.h"

#include <QCoroTask>
#include <QTimer>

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
    AppDelegate app(argc, argv);
    StartupTrace::installIfRequested(app);
    PluginRegistry registry;
    MainWindow window(registry);
    QTimer::singleShot(0, &window, [&] { start(registry, window); });
    return app.exec();
}
