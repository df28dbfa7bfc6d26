// Read-aloud's text steps: any text is cut into runs and merged to at most six without losing or
// reordering a character; any speech reply either gives an address or fails with a text.
#include "core/text_error.h"
#include "feature/chat/model/speech_runs.h"

#include <QStringList>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = speech_runs::speakableText(QString::fromUtf8(bytes));
    const QList<WordLang> runs = speech_runs::splitIntoRuns(text);
    const QList<WordLang> merged = speech_runs::mergeRuns(runs);
    if (runs.isEmpty() || merged.isEmpty() || merged.size() > speech_runs::maxRuns)
        __builtin_trap();
    QStringList texts;
    for (const WordLang &run : merged)
        texts << run.text;
    if (texts.join(QLatin1Char(' ')) != text)
        __builtin_trap();
    for (qsizetype i = 1; i < merged.size(); ++i) {
        if (merged.at(i).lang == merged.at(i - 1).lang)
            __builtin_trap();
    }
    if (!speech_runs::dialogMarkup(merged).contains(texts.first()))
        __builtin_trap();
    try {
        speech_runs::speechFileAddress(bytes);
    } catch (const TextError &) {
    }
    return 0;
}
