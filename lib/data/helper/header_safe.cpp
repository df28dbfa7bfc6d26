/*
 * Accepts a value unless it holds a control character or half of a surrogate pair; an empty value
 * passes.
 */
#include "header_safe.h"

bool isHeaderSafe(QStringView value)
{
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c.category() == QChar::Other_Control)
            return false;
        // A proper pair is one character, so both halves are skipped together.
        if (c.isHighSurrogate() && i + 1 < value.size() && value[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate())
            return false;
    }
    return true;
}
