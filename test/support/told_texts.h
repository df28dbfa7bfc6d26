#pragma once
#include <QString>

// The English texts the failure table shows for what a server said, and for an answer cut short.
inline QString serverSaid(const QString &words)
{
    return QStringLiteral("The server answered with an error: ") + QChar(0x2068) + words + QChar(0x2069);
}
inline QString interruptedBy(const QString &told)
{
    return QStringLiteral("The answer was interrupted. ") + told;
}
