#pragma once
#include <QCoroTimer>
#include <QTimer>
#include <chrono>

// Waits at least `duration`: a default (coarse) timer may fire up to 5 % early.
inline QCoro::Task<> waitAtLeast(std::chrono::milliseconds duration)
{
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    timer.start(duration);
    co_await timer;
}
