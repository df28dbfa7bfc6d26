#pragma once
#include <QCoroTask>
#include <QObject>
#include <chrono>
#include <functional>

// The waits of voice input: the recording timer and the pause before a transcript sends itself.
// The chat waits in real time; a test drives the waits by hand through its own clock.
class VoiceClock : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds tickInterval{1000};
    static constexpr std::chrono::milliseconds autoSendDelay{5000};

    using QObject::QObject;

    // Calls `tick` every second until the returned object is deleted (the caller owns it).
    virtual QObject *startTicking(std::function<void()> tick);
    // Completes once the pause before the automatic send is over.
    virtual QCoro::Task<> autoSendPause();
};
