#pragma once
#include <QString>
#include <QStringView>

// Guesses whether a text reads right to left by counting its words: a word counts as right-to-left
// when a right-to-left character comes before any left-to-right letter; words that begin with
// "http://" and words without letters (digits, punctuation) are not counted. The text reads right
// to left when more than 0.4 of the counted words do.
//
// The estimate grows with the text: append() costs the length of the piece, so a streamed answer can
// be followed piece by piece. Characters are read as UTF-16 code units.
class RightToLeftEstimate {
public:
    RightToLeftEstimate() = default;
    explicit RightToLeftEstimate(QStringView text) { append(text); }

    void append(QStringView piece);
    void clear() { *this = RightToLeftEstimate(); }
    bool isRightToLeft() const;

    // Counted words so far, the unfinished last word included.
    int rightToLeftWords() const;
    int countedWords() const;

    static bool isRightToLeft(QStringView text) { return RightToLeftEstimate(text).isRightToLeft(); }

private:
    enum class Strong : quint8 { none, rightToLeft, leftToRight };
    enum class Verdict : quint8 { notCounted, leftToRight, rightToLeft };
    Verdict wordVerdict() const;
    void endWord();

    int m_rtl = 0;
    int m_total = 0;
    // The word being read.
    bool m_inWord = false;
    Strong m_first = Strong::none;
    bool m_hasLtrLetter = false;
    // How many leading characters of the word match "http://" so far; 7 when the word begins with it,
    // -1 once it cannot.
    int m_httpPrefix = 0;
};
