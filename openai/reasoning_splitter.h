#pragma once
#include <QString>
#include <QStringView>

// Keeps a reasoning model's thinking apart from its answer, whichever way the server hands it over:
// in a field of its own (fed through feedReasoning), or in the content, inside <think>…</think> or
// <thinking>…</thinking> at its start. A closing tag with no opening one (a template that opened the
// block in the prompt) turns everything before it into reasoning, unless the server named reasoning
// in a field, so the answer's own text about tags stays text. Tags may be cut anywhere between
// pieces: the bytes that may still become a tag are held back until the next piece or finish.
class ReasoningSplitter {
public:
    // What one call adds. answerWasReasoning: the answer given so far was reasoning after all; it is
    // to move in front of `reasoning` before both pieces are appended.
    struct Output {
        QString reasoning;
        QString answer;
        bool answerWasReasoning = false;
    };

    Output feedContent(QStringView piece);
    Output feedReasoning(QStringView piece);
    // The answer has ended: what was held back is given out.
    Output finish();

private:
    enum class Phase {
        opening, // only blanks so far: the content may still open a block
        tagged,  // inside a block the content opened
        plain,   // answer text that a closing tag may still turn into reasoning
        answer,  // answer text, nothing more to look for
    };
    void takeOpening(Output &out);
    void takeTagged(Output &out);
    void takePlain(Output &out);
    // Text after a tag: the blanks that follow it belong to neither part.
    void emitAfterTag(QString &to, QStringView text);

    Phase m_phase = Phase::opening;
    QString m_held;
    QString m_closeTag;
    bool m_afterTag = false;
    bool m_reasoningField = false;
};
