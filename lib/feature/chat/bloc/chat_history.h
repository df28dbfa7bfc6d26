#pragma once
#include "feature/chat/model/history_entry.h"

#include <QList>
#include <QString>

namespace ChatHistory {
// After a failed send: at most 4 entries lose the one at position 1; longer ones keep position 0 and
// the last two.
QList<HistoryEntry> shorten(const QList<HistoryEntry> &history);
// After an empty answer: the first entry, and the second too when there were more than 3.
QList<HistoryEntry> keepAfterEmptyAnswer(const QList<HistoryEntry> &history);
// Pieces of the text split at single spaces (two spaces in a row make an empty piece, which counts).
int countWords(const QString &text);
} // namespace ChatHistory
