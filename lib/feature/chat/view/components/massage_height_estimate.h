#pragma once
#include <QFont>
#include <QStringView>

// The height a message's text will take at a width, guessed from its length and line breaks with the
// font's metrics, without laying it out: what the list gives messages out of view until they are
// measured. Cheap (one pass over the characters) and close for prose; a guess for tables and code.
class MassageHeightEstimate {
public:
    // The font as the list has it; the text is set at the documents' pixel size.
    explicit MassageHeightEstimate(const QFont &font);

    int textHeight(QStringView text, bool markdown, int width) const;

private:
    qreal m_charWidth = 8;
    qreal m_lineHeight = 18;
};
