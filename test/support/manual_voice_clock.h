#pragma once
#include "feature/chat/model/voice_clock.h"

#include <QCoroSignal>
#include <QList>
#include <QPointer>

// The clock of voice input, moved by the test: a second passes on tick(), the pause before an
// automatic send ends on endPauses(). Declare it before the chat so it outlives the chat's waits.
class ManualVoiceClock : public VoiceClock {
    Q_OBJECT
public:
    using VoiceClock::VoiceClock;
    ~ManualVoiceClock() override { endPauses(); }

    QObject *startTicking(std::function<void()> tick) override
    {
        auto *ticker = new QObject;
        m_tickers.append({ticker, std::move(tick)});
        return ticker;
    }
    QCoro::Task<> autoSendPause() override
    {
        ++m_pausesWaiting;
        co_await qCoro(this, &ManualVoiceClock::pausesEnded);
    }

    // One second passes for every running recording timer.
    void tick()
    {
        const QList<Ticker> tickers = m_tickers;
        for (const Ticker &ticker : tickers) {
            if (ticker.owner)
                ticker.tick();
        }
    }
    int runningTickers()
    {
        m_tickers.removeIf([](const Ticker &ticker) { return !ticker.owner; });
        return int(m_tickers.size());
    }
    int pausesWaiting() const { return m_pausesWaiting; }
    void endPauses()
    {
        m_pausesWaiting = 0;
        emit pausesEnded();
    }

signals:
    void pausesEnded();

private:
    struct Ticker {
        QPointer<QObject> owner;
        std::function<void()> tick;
    };
    QList<Ticker> m_tickers;
    int m_pausesWaiting = 0;
};
