#include "speech_pieces.h"

namespace speech_pieces {

namespace {

bool endsSentence(QChar ch)
{
    static const QString marks = QStringLiteral(".!?;:\n\u061F\u061B\u06D4\u3002");
    return marks.contains(ch);
}

// Where a piece of at most `limit` characters of `text` from `from` ends.
qsizetype pieceEnd(const QString &text, qsizetype from, qsizetype limit)
{
    const qsizetype end = from + limit;
    if (end >= text.size())
        return text.size();
    qsizetype space = -1;
    // A sentence's end in the second half of the piece; else the last space.
    for (qsizetype at = end; at > from; --at) {
        const QChar ch = text.at(at);
        if (ch.isSpace()) {
            if (at - from >= limit / 2 && endsSentence(text.at(at - 1)))
                return at;
            if (space < 0)
                space = at;
        }
    }
    if (space > from)
        return space;
    // One long word: never split a surrogate pair.
    return text.at(end - 1).isHighSurrogate() ? end - 1 : end;
}

} // namespace

QList<WordLang> cut(const QList<WordLang> &runs)
{
    QList<WordLang> pieces;
    for (const WordLang &run : runs) {
        const QString &text = run.text;
        qsizetype from = 0;
        while (from < text.size()) {
            const qsizetype end = pieceEnd(text, from, pieces.isEmpty() ? firstPieceChars : pieceChars);
            const QString piece = text.mid(from, end - from).trimmed();
            if (!piece.isEmpty())
                pieces.append({piece, run.lang});
            from = end;
        }
    }
    return pieces;
}

} // namespace speech_pieces
