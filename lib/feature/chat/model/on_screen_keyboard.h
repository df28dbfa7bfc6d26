#pragma once
#include <QString>
#include <QStringList>

// The operating system's on-screen keyboard: "osk" where it exists, otherwise the first of the usual
// Linux keyboards found on the program path. It is started without a shell and without waiting.
class OnScreenKeyboard {
public:
    // The programs looked for, in order.
    static QStringList candidates();
    // The full path of the keyboard program, or "" when none is installed.
    static QString program();
    // Starts it in the background; false when there is none or it could not be started.
    static bool start();
};
