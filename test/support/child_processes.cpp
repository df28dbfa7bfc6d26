/*
 * Finds direct children by going through the numbered folders of /proc and comparing the parent id
 * and program name in each stat file.
 */
#include "child_processes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

QList<qint64> childProcessesNamed(const QString &name)
{
    const qint64 self = QCoreApplication::applicationPid();
    QList<qint64> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue; // ended meanwhile
        // "pid (comm) state ppid …": comm may hold spaces and parentheses, so split at the last ')'.
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('(');
        const qsizetype close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        // Skips the parenthesis and the space after it, so "42 (my app) S 7" leaves "S" and "7",
        // with the parent id at index 1.
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        // Linux cuts this name to 15 characters, so a longer `name` matches nothing.
        if (rest.size() > 1 && rest.at(1).toLongLong() == self
            && QString::fromUtf8(line.mid(open + 1, close - open - 1)) == name)
            children.append(pid);
    }
    return children;
}
