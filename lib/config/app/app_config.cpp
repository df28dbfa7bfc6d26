/*
 * Drives the window manager through the window's stages; without a manager each method does
 * nothing. The stages share the fixed splash size and a saved size set from outside, and each one
 * ends by switching resizing off. None of the coroutines awaits anything, so only the callback
 * given to waitUntilReadyToShow() may run later.
 */
#include "app_config.h"

#include "platform/window_manager.h"

AppConfig::AppConfig(WindowManager *windowManager, QObject *parent) : QObject(parent), m_windowManager(windowManager)
{
}

QCoro::Task<> AppConfig::initialWindows()
{
    if (!m_windowManager)
        co_return;
    m_windowManager->ensureInitialized();
    WindowOptions options;
    options.size = splashSize;
    options.center = true;
    options.minimumSize = splashSize;
    options.transparentBackground = true;
    options.skipTaskbar = false;
    options.title = QStringLiteral("Tolvik");
    options.titleBarHidden = true;
    options.windowButtonVisible = false;
    // The callback holds a guarded pointer instead of this object, and checks it in case the
    // manager is gone by then.
    QPointer<WindowManager> wm = m_windowManager;
    wm->waitUntilReadyToShow(options, [wm] {
        if (!wm)
            return;
        wm->show();
        wm->focus();
        wm->maximize(true);
        wm->setResizable(false);
    });
    co_return;
}

QCoro::Task<> AppConfig::setSplashSize()
{
    if (m_windowManager) {
        m_windowManager->setSize(splashSize);
        m_windowManager->setResizable(false);
    }
    co_return;
}

QCoro::Task<> AppConfig::setResizeAndMinimize()
{
    if (!m_windowManager)
        co_return;
    m_windowManager->center();
    m_windowManager->maximize(true);
    m_windowManager->setSize(m_savedSize);
    // The first centring used the earlier size, so it is repeated for the saved one.
    m_windowManager->center();
    m_windowManager->setResizable(false);
}

QCoro::Task<> AppConfig::setMaximize()
{
    if (!m_windowManager)
        co_return;
    m_windowManager->maximize(false);
    m_windowManager->setResizable(false);
}
