#pragma once
#include <QString>

// One entry of a history sent to the models: {"role": "system" | "user" | "assistant", "content": text}.
struct HistoryEntry {
    QString role;
    QString content;

    bool operator==(const HistoryEntry &) const = default;
};
