/*
 * Backs the waits with a parentless QTimer, whose deletion also drops its callback, and a QCoro
 * sleep.
 */
#include "voice_clock.h"

#include <QCoroTimer>
#include <QTimer>

QObject *VoiceClock::startTicking(std::function<void()> tick)
{
    auto *timer = new QTimer;
    connect(timer, &QTimer::timeout, timer, std::move(tick));
    timer->start(tickInterval);
    return timer;
}

QCoro::Task<> VoiceClock::autoSendPause()
{
    co_await QCoro::sleepFor(autoSendDelay);
}
