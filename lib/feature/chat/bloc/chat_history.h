#pragma once
#include "feature/chat/model/history_entry.h"

#include <QList>
#include <QString>

namespace ChatHistory {
// After an empty answer: the first entry, and the second too when there were more than 3.
QList<HistoryEntry> keepAfterEmptyAnswer(const QList<HistoryEntry> &history);
// Pieces of the text split at single spaces (two spaces in a row make an empty piece, which counts).
int countWords(const QString &text);
} // namespace ChatHistory
