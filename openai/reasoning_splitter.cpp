/*
 * Sorts streamed text into reasoning and answer with a small state machine. Each content piece is
 * added to m_held, and the current phase decides how much can be given out and how much must wait.
 * The phase moves from opening to tagged or plain and then to answer, where tags are no longer
 * looked for. A caller applies each Output in order and calls finish once at the end, or held text
 * is lost.
 */
#include "reasoning_splitter.h"

#include <algorithm>
#include <array>

namespace {

// The two arrays are paired by index: takeOpening picks the closing tag at the position of the
// opening one it found.
constexpr std::array<QStringView, 2> openTags{u"<think>", u"<thinking>"};
constexpr std::array<QStringView, 2> closeTags{u"</think>", u"</thinking>"};

// How many characters at the end of the text begin the tag without being all of it.
qsizetype tagStartAtEnd(QStringView text, QStringView tag)
{
    // Tries the longest beginning first and leaves out the whole tag. For "yes</th" and "</think>"
    // the result is 4.
    for (qsizetype length = std::min(text.size(), tag.size() - 1); length > 0; --length) {
        if (text.endsWith(tag.first(length)))
            return length;
    }
    return 0;
}

qsizetype blanksAtStart(QStringView text)
{
    qsizetype at = 0;
    while (at < text.size() && text.at(at).isSpace())
        ++at;
    return at;
}

} // namespace

ReasoningSplitter::Output ReasoningSplitter::feedContent(QStringView piece)
{
    Output out;
    m_held += piece;
    switch (m_phase) {
    case Phase::opening: takeOpening(out); break;
    case Phase::tagged: takeTagged(out); break;
    case Phase::plain: takePlain(out); break;
    case Phase::answer: emitAfterTag(out.answer, std::exchange(m_held, QString())); break;
    }
    return out;
}

ReasoningSplitter::Output ReasoningSplitter::feedReasoning(QStringView piece)
{
    Output out;
    // Remembered for content still in the opening phase: once it turns plain, takePlain goes
    // straight to answer.
    m_reasoningField = true;
    // Held text that could have become a closing tag is answer now that the server names reasoning.
    if (m_phase == Phase::plain) {
        m_phase = Phase::answer;
        out.answer = std::exchange(m_held, QString());
    }
    out.reasoning = piece.toString();
    return out;
}

ReasoningSplitter::Output ReasoningSplitter::finish()
{
    Output out;
    const QString held = std::exchange(m_held, QString());
    // An unclosed block stays reasoning, including a half-written closing tag. In the opening
    // phase blanks alone are dropped, but an unfinished "<thi" is given out as answer.
    if (m_phase == Phase::tagged)
        emitAfterTag(out.reasoning, held);
    else if (m_phase == Phase::opening)
        out.answer = held.trimmed().isEmpty() ? QString() : held;
    else
        emitAfterTag(out.answer, held);
    m_phase = Phase::answer;
    return out;
}

void ReasoningSplitter::takeOpening(Output &out)
{
    const QStringView text = QStringView(m_held).sliced(blanksAtStart(m_held));
    for (qsizetype i = 0; i < qsizetype(openTags.size()); ++i) {
        if (text.startsWith(openTags[i])) {
            m_phase = Phase::tagged;
            m_closeTag = closeTags[i].toString();
            m_afterTag = true;
            m_held = text.sliced(openTags[i].size()).toString();
            takeTagged(out);
            return;
        }
    }
    // "<thi" may still become a tag and waits, while "<b" cannot. Empty text begins every tag, so
    // blanks alone wait too; they stay in m_held and reach a plain answer.
    const bool mayOpen = std::any_of(openTags.begin(), openTags.end(),
                                     [&](QStringView tag) { return tag.startsWith(text); });
    if (mayOpen)
        return;
    m_phase = Phase::plain;
    takePlain(out);
}

void ReasoningSplitter::takeTagged(Output &out)
{
    const qsizetype close = m_held.indexOf(m_closeTag);
    if (close >= 0) {
        emitAfterTag(out.reasoning, QStringView(m_held).first(close));
        const QString rest = m_held.sliced(close + m_closeTag.size());
        m_held.clear();
        m_phase = Phase::answer;
        m_afterTag = true;
        emitAfterTag(out.answer, rest);
        return;
    }
    // Holds back only what may be the start of the closing tag: "step</thi" gives out "step" and
    // keeps 5 characters.
    const qsizetype keep = tagStartAtEnd(m_held, m_closeTag);
    emitAfterTag(out.reasoning, QStringView(m_held).first(m_held.size() - keep));
    m_held = m_held.right(keep);
}

void ReasoningSplitter::takePlain(Output &out)
{
    if (m_reasoningField) {
        m_phase = Phase::answer;
        out.answer += std::exchange(m_held, QString());
        return;
    }
    // Either closing tag counts, and the earlier one in the text wins.
    qsizetype close = -1;
    QStringView closing;
    for (QStringView tag : closeTags) {
        const qsizetype at = m_held.indexOf(tag);
        if (at >= 0 && (close < 0 || at < close))
            close = at, closing = tag;
    }
    if (close >= 0) {
        // If "plan" went out as answer and "ning</think>Yes" follows, this gives reasoning "ning",
        // answer "Yes" and the flag, which tells the caller to move "plan".
        out.answerWasReasoning = true;
        out.reasoning = out.answer + m_held.first(close);
        out.answer.clear();
        const QString rest = m_held.sliced(close + closing.size());
        m_held.clear();
        m_phase = Phase::answer;
        m_afterTag = true;
        emitAfterTag(out.answer, rest);
        return;
    }
    // The longer match is kept, as the tags differ: "x</thinki" matches nothing of "</think>" but
    // 8 characters of "</thinking>".
    qsizetype keep = 0;
    for (QStringView tag : closeTags)
        keep = std::max(keep, tagStartAtEnd(m_held, tag));
    out.answer += QStringView(m_held).first(m_held.size() - keep);
    m_held = m_held.right(keep);
}

void ReasoningSplitter::emitAfterTag(QString &to, QStringView text)
{
    // The flag stays set while only blanks arrive, so "\n" followed by "\nYes" gives "Yes". Later
    // blanks are kept.
    if (m_afterTag) {
        const qsizetype blanks = blanksAtStart(text);
        text = text.sliced(blanks);
        if (text.isEmpty())
            return;
        m_afterTag = false;
    }
    to += text;
}
