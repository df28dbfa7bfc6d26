/*
 * Prepares conversation text for a full-text index and for a list of titles. ftsQuery passes typed
 * words through normalized before it quotes them, so they match only if the indexed text was
 * folded the same way. The functions keep no state.
 */
#include "history_text.h"

#include <QRegularExpression>
#include <algorithm>
#include <QStringList>

namespace HistoryText {

QString normalized(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // These marks are dropped, so a word typed with vowel signs and the same word typed
        // without them give equal results.
        if ((u >= 0x064B && u <= 0x065F) || u == 0x0670 || u == 0x0640)
            continue;
        if (u == 0x0623 || u == 0x0625 || u == 0x0622)
            out.append(QChar(0x0627));
        else
            out.append(c);
    }
    return out;
}

QString ftsQuery(const QString &typed)
{
    const QStringList words = normalized(typed).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    QStringList quoted;
    for (QString word : words) {
        // Punctuation alone makes no token: an empty phrase is not a query.
        if (std::none_of(word.begin(), word.end(), [](QChar c) { return c.isLetterOrNumber(); }))
            continue;
        word.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        quoted.append(QLatin1Char('"') + word + QLatin1Char('"'));
    }
    if (quoted.isEmpty())
        return {};
    // The star goes after the closing quote, where it is the prefix operator; inside the quotes it
    // would be plain text. Typing ab cd gives "ab" "cd"*.
    quoted.last().append(QLatin1Char('*'));
    return quoted.join(QLatin1Char(' '));
}

QString title(const QString &text, int maxLength)
{
    QString line = text.simplified();
    if (line.size() <= maxLength)
        return line;
    // One place is kept for the ellipsis: with 80, the last space is sought from index 79
    // backwards. If it lies before 40, or there is none (-1), the line is cut at 79 characters
    // instead, so one long word does not leave a tiny title.
    int cut = line.lastIndexOf(QLatin1Char(' '), maxLength - 1);
    if (cut < maxLength / 2)
        cut = maxLength - 1;
    return line.left(cut).trimmed() + QChar(0x2026);
}

} // namespace HistoryText
