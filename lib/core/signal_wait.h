#pragma once
#include <QCoroSignal>
#include <QCoroTask>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>

// Trips once, however often it is told to.
class SignalLatch : public QObject {
    Q_OBJECT
public:
    void trip(bool byTimeout)
    {
        if (m_tripped)
            return;
        m_tripped = true;
        m_timedOut = byTimeout;
        emit tripped();
    }
    bool timedOut() const { return m_timedOut; }

signals:
    void tripped();

private:
    bool m_tripped = false;
    bool m_timedOut = false;
};

// Waits for the next emission of `signal`, at most `timeout`; true when it came. QCoro's own signal
// awaiter resumes once per queued emission, which crashes when a signal fires twice in a row; this
// waits through a latch that fires once.
template <typename Sender, typename Signal>
QCoro::Task<bool> waitForSignal(Sender *sender, Signal signal, std::chrono::milliseconds timeout)
{
    auto latch = std::make_unique<SignalLatch>();
    SignalLatch *raw = latch.get();
    QObject::connect(sender, signal, raw, [raw] { raw->trip(false); });
    QTimer::singleShot(timeout, raw, [raw] { raw->trip(true); });
    co_await qCoro(raw, &SignalLatch::tripped);
    co_return !raw->timedOut();
}
