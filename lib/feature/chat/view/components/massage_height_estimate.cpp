#include "massage_height_estimate.h"

#include "massage_document.h"

#include <QFontMetricsF>
#include <QtMath>
#include <algorithm>

namespace {

// Rendered Markdown puts a short gap, not a line, between paragraphs.
constexpr qreal markdownParagraphGap = 6;
// Lines broken at word boundaries leave part of their width empty.
constexpr qreal lineFill = 0.92;

} // namespace

MassageHeightEstimate::MassageHeightEstimate(const QFont &font)
{
    QFont f = font;
    f.setPixelSize(MassageDocument::fontPixelSize);
    const QFontMetricsF metrics(f);
    // An average over ordinary words and spaces is closer to running text than the font's own average.
    const QString sample = QStringLiteral("The answer explains each step, with numbers like 42 and a few longer words.");
    m_charWidth = std::max<qreal>(1, metrics.horizontalAdvance(sample) / sample.size());
    m_lineHeight = std::max<qreal>(1, metrics.height());
}

int MassageHeightEstimate::textHeight(QStringView text, bool markdown, int width) const
{
    text = text.trimmed();
    const qreal perLine = std::max<qreal>(1, std::floor(width * lineFill / m_charWidth));
    qreal lines = 0;
    qreal gaps = 0;
    bool previousBlank = false;
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        const qsizetype length = text.mid(start, end - start).trimmed().size();
        if (length > 0)
            lines += std::ceil(length / perLine);
        else if (!markdown)
            lines += 1;
        else if (!previousBlank)
            gaps += markdownParagraphGap;
        previousBlank = length == 0;
        start = end + 1;
    }
    return qCeil(std::max<qreal>(1, lines) * m_lineHeight + gaps);
}
