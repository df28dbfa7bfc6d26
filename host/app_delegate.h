#pragma once
#include <QApplication>

// The application: ends when its last window closes.
class AppDelegate : public QApplication {
    Q_OBJECT
public:
    AppDelegate(int &argc, char **argv);
    static bool applicationShouldTerminateAfterLastWindowClosed() { return true; }
};
