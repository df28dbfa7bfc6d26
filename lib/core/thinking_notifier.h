#pragma once
#include "text_notifier.h"

#include <optional>

// The thinking of a reasoning model as it streams: its text, and once the answer began, how long the
// model thought.
class ThinkingNotifier : public TextNotifier {
    Q_OBJECT
public:
    using TextNotifier::TextNotifier;
    std::optional<qint64> thoughtMs() const { return m_thoughtMs; }
    void setThoughtMs(qint64 ms)
    {
        m_thoughtMs = ms;
        emit thoughtEnded(ms);
    }

signals:
    void thoughtEnded(qint64 ms);

private:
    std::optional<qint64> m_thoughtMs;
};

using ThinkingNotifierPtr = std::shared_ptr<ThinkingNotifier>;
