/*
 * Trims a chat's history for another try and estimates word counts; the functions keep no state
 * and return new lists.
 */
#include "chat_history.h"

QList<HistoryEntry> ChatHistory::shorten(const QList<HistoryEntry> &history)
{
    QList<HistoryEntry> copy = history;
    if (copy.size() <= 4) {
        if (copy.size() > 1)
            copy.removeAt(1);
        return copy;
    }
    // Five entries keep positions 0, 3 and 4.
    return QList<HistoryEntry>{copy.first()} + copy.mid(copy.size() - 2);
}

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
    // Counts separators plus one, so an empty text counts as 1.
    return int(text.count(QLatin1Char(' '))) + 1;
}
