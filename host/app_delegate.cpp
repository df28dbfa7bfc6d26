/*
 * Gives the application its names and takes its quit rule from the static method declared with the
 * class.
 */
#include "app_delegate.h"

#include <QFontDatabase>
#include <QDirIterator>

AppDelegate::AppDelegate(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("tolvik"));
    setApplicationDisplayName(QStringLiteral("Tolvik"));
    setDesktopFileName(QStringLiteral("tolvik"));
    setQuitOnLastWindowClosed(applicationShouldTerminateAfterLastWindowClosed());
}
