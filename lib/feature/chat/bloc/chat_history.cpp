/*
 * Cuts a history back to its opening entries and counts words by spaces, so empty text gives 1.
 */
#include "chat_history.h"

QList<HistoryEntry> ChatHistory::keepAfterEmptyAnswer(const QList<HistoryEntry> &history)
{
    if (history.isEmpty())
        return {};
    if (history.size() > 3)
        return history.mid(0, 2);
    return history.mid(0, 1);
}

int ChatHistory::countWords(const QString &text)
{
    return int(text.count(QLatin1Char(' '))) + 1;
}
