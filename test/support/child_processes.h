#pragma once
#include <QList>
#include <QString>

// The ids of this process's children whose program is `name`, zombies included (a child that ended
// but was never reaped is still listed). Reads /proc, so Linux only.
QList<qint64> childProcessesNamed(const QString &name);
