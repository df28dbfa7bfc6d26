/*
 * Classifies words one character at a time and keeps the result in two counters. append() updates
 * the state of the current word, and a blank makes endWord() add its verdict and reset that state.
 * The state outlives the call, so a word cut between two pieces is judged as one word.
 */
#include "right_to_left_estimate.h"

namespace {

bool isRtlChar(char16_t c)
{
    return (c >= 0x0591 && c <= 0x07FF) || (c >= 0xFB1D && c <= 0xFDFD) || (c >= 0xFE70 && c <= 0xFEFC);
}

bool isLtrLetter(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= 0x00C0 && c <= 0x00D6)
        || (c >= 0x00D8 && c <= 0x00F6) || (c >= 0x00F8 && c <= 0x02B8) || (c >= 0x0300 && c <= 0x0590)
        || (c >= 0x0800 && c <= 0x1FFF) || (c >= 0x2C00 && c <= 0xFB1C) || (c >= 0xFDFE && c <= 0xFE6F)
        || c >= 0xFEFD;
}

constexpr char16_t httpPrefix[] = u"http://";
constexpr int httpPrefixLength = 7;

} // namespace

void RightToLeftEstimate::append(QStringView piece)
{
    for (const QChar ch : piece) {
        const char16_t c = ch.unicode();
        if (ch.isSpace()) {
            if (m_inWord)
                endWord();
            continue;
        }
        m_inWord = true;
        if (m_httpPrefix >= 0 && m_httpPrefix < httpPrefixLength)
            m_httpPrefix = c == httpPrefix[m_httpPrefix] ? m_httpPrefix + 1 : -1;
        if (isRtlChar(c)) {
            if (m_first == Strong::none)
                m_first = Strong::rightToLeft;
        } else if (isLtrLetter(c)) {
            if (m_first == Strong::none)
                m_first = Strong::leftToRight;
            m_hasLtrLetter = true;
        }
    }
}

RightToLeftEstimate::Verdict RightToLeftEstimate::wordVerdict() const
{
    if (m_first == Strong::rightToLeft)
        return Verdict::rightToLeft;
    if (m_httpPrefix == httpPrefixLength)
        return Verdict::notCounted;
    return m_hasLtrLetter ? Verdict::leftToRight : Verdict::notCounted;
}

void RightToLeftEstimate::endWord()
{
    const Verdict verdict = wordVerdict();
    if (verdict == Verdict::rightToLeft)
        ++m_rtl;
    if (verdict != Verdict::notCounted)
        ++m_total;
    m_inWord = false;
    m_first = Strong::none;
    m_hasLtrLetter = false;
    m_httpPrefix = 0;
}

int RightToLeftEstimate::rightToLeftWords() const
{
    // The unfinished word is judged without being closed, so asking in the middle of a word does
    // not disturb later pieces.
    return m_rtl + (m_inWord && wordVerdict() == Verdict::rightToLeft ? 1 : 0);
}

int RightToLeftEstimate::countedWords() const
{
    return m_total + (m_inWord && wordVerdict() != Verdict::notCounted ? 1 : 0);
}

bool RightToLeftEstimate::isRightToLeft() const
{
    const int total = countedWords();
    // The share must be exceeded: 2 of 5 words is not enough, 3 of 5 is. A text without counted
    // words reads left to right.
    return total != 0 && rightToLeftWords() > 0.4 * total;
}
