/*
 * Finds the first installed keyboard program by the order of candidates() and launches it
 * detached, so it is not tied to the life of this process.
 */
#include "on_screen_keyboard.h"

#include <QDebug>
#include <QProcess>
#include <QStandardPaths>

QStringList OnScreenKeyboard::candidates()
{
    return {QStringLiteral("osk"),         QStringLiteral("onboard"), QStringLiteral("florence"),
            QStringLiteral("matchbox-keyboard"), QStringLiteral("xvkbd"),   QStringLiteral("kvkbd"),
            QStringLiteral("squeekboard")};
}

QString OnScreenKeyboard::program()
{
    for (const QString &name : candidates()) {
        const QString path = QStandardPaths::findExecutable(name);
        if (!path.isEmpty())
            return path;
    }
    return {};
}

bool OnScreenKeyboard::start()
{
    const QString path = program();
    if (path.isEmpty())
        return false;
    // The path goes in as the program with an empty argument list, so blanks in it do not split it
    // into arguments.
    if (!QProcess::startDetached(path, {})) {
        qDebug().noquote() << "the on-screen keyboard could not be started:" << path;
        return false;
    }
    return true;
}
