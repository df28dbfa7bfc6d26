#pragma once
#include <QCoroTask>

class AppConfig;

// Shapes the window for start-up.
QCoro::Task<> mainWindows(AppConfig &config);
