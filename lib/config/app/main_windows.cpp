/*
 * Runs the config's first window stage and completes when it does.
 */
#include "main_windows.h"

#include "app_config.h"

QCoro::Task<> mainWindows(AppConfig &config)
{
    co_await config.initialWindows();
}
