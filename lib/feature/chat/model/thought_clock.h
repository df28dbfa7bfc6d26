#pragma once
#include <QObject>

// How long a reasoning model thinks is read on this clock: monotonic time in the chat, a time set by
// hand in a test.
class ThoughtClock : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual qint64 nowMs() const;
};
