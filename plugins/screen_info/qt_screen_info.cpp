/*
 * Reads the primary screen's geometry afresh on each call and reports size changes of the screen
 * that was primary at construction.
 */
#include "qt_screen_info.h"

#include <QGuiApplication>
#include <QScreen>

QtScreenInfo::QtScreenInfo(QObject *parent) : ScreenInfo(parent)
{
    if (auto *screen = QGuiApplication::primaryScreen())
        connect(screen, &QScreen::geometryChanged, this, [this] { emit primarySizeChanged(primarySize()); });
}

QRect QtScreenInfo::primaryVisibleArea() const
{
    auto *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    const QRect available = screen->availableGeometry();
    // An invalid available area, one without width or height, falls back to the full screen
    // geometry.
    return available.isValid() ? available : screen->geometry();
}

QSize QtScreenInfo::primarySize() const
{
    auto *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize();
}
