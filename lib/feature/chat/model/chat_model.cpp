/*
 * Converts an answer's end between finish reason, AnswerEnd and stored word, and rounds thinking
 * time.
 */
#include "chat_model.h"

#include <algorithm>

AnswerEnd answerEndOf(const std::optional<QString> &finishReason)
{
    if (finishReason == QLatin1String("length"))
        return AnswerEnd::lengthLimit;
    if (finishReason == QLatin1String("content_filter"))
        return AnswerEnd::filtered;
    // A missing or unlisted reason, such as "stop", counts as whole.
    return AnswerEnd::whole;
}

QString answerEndName(AnswerEnd end)
{
    switch (end) {
    case AnswerEnd::lengthLimit: return QStringLiteral("length");
    case AnswerEnd::filtered: return QStringLiteral("content_filter");
    case AnswerEnd::whole: break;
    }
    return {};
}

// Rounds half up: 1499 ms gives 1, 1500 ms gives 2, and 200 ms is raised from 0 to 1.
int thoughtSeconds(qint64 ms)
{
    return int(std::max<qint64>(1, (ms + 500) / 1000));
}

AnswerEnd answerEndFromName(const QString &name)
{
    return answerEndOf(name.isEmpty() ? std::nullopt : std::optional<QString>(name));
}
