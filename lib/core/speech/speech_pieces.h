#pragma once
#include "feature/chat/model/word_lang.h"

#include <QList>

// Cuts runs into the pieces the built-in voice synthesizes one at a time: the first piece is short so
// the first sound comes soon however long the answer; pieces end at a sentence's end where one is near,
// else between words.
namespace speech_pieces {

inline constexpr int firstPieceChars = 160;
inline constexpr int pieceChars = 480;

QList<WordLang> cut(const QList<WordLang> &runs);

} // namespace speech_pieces
