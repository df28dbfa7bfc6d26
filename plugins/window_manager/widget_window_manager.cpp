/*
 * Carries out window commands on one top-level widget held by a weak pointer, so commands after
 * the widget's destruction do nothing to it. waitUntilReadyToShow applies the start options and
 * then calls back from the event loop. A window that may not be resized is held by a fixed size,
 * so maximize and setSize first lift the maximum and then fix the size again when m_resizable is
 * false.
 */
#include "widget_window_manager.h"

#include "platform/translucency.h"
#include "unity_launcher_entry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

WidgetWindowManager::WidgetWindowManager(QWidget *window, QObject *parent) : WindowManager(parent), m_window(window)
{
}

void WidgetWindowManager::waitUntilReadyToShow(const WindowOptions &options, std::function<void()> onReady)
{
    if (!m_window)
        return;
    Qt::WindowFlags flags = m_window->windowFlags();
    flags.setFlag(Qt::FramelessWindowHint, options.titleBarHidden);
    flags.setFlag(Qt::Tool, options.skipTaskbar);
    // Changing the window flags hides a visible widget, so this belongs before the window is
    // shown.
    m_window->setWindowFlags(flags);
    m_window->setAttribute(Qt::WA_TranslucentBackground, options.transparentBackground && translucentWindowsShow());
    m_window->setWindowTitle(options.title);
    if (options.minimumSize.isValid())
        m_window->setMinimumSize(options.minimumSize);
    if (options.size.isValid())
        m_window->resize(options.size);
    if (options.center)
        center();
    // The zero timer runs onReady from the event loop, after this method has returned, and not at
    // all when the window is destroyed first.
    QTimer::singleShot(0, m_window, std::move(onReady));
}

void WidgetWindowManager::show()
{
    if (m_window)
        m_window->show();
}

void WidgetWindowManager::focus()
{
    if (!m_window)
        return;
    m_window->raise();
    m_window->activateWindow();
}

void WidgetWindowManager::maximize(bool vertically)
{
    Q_UNUSED(vertically);
    if (!m_window)
        return;
    // A fixed-size window cannot grow: lift the lock while maximizing.
    m_window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (auto *screen = m_window->screen())
        m_window->setGeometry(screen->availableGeometry());
    m_window->showMaximized();
    if (!m_resizable)
        m_window->setFixedSize(m_window->size());
}

void WidgetWindowManager::restore()
{
    if (m_window)
        m_window->showNormal();
}

void WidgetWindowManager::minimize()
{
    if (m_window)
        m_window->showMinimized();
}

void WidgetWindowManager::close()
{
    if (m_window)
        m_window->close();
}

QSize WidgetWindowManager::size() const
{
    return m_window ? m_window->size() : QSize();
}

void WidgetWindowManager::setSize(QSize size)
{
    if (!m_window || !size.isValid())
        return;
    if (m_window->isMaximized())
        m_window->showNormal();
    // The minimum is lowered where it exceeds the request, since resize would otherwise stop at
    // it: a minimum of 400x300 and a request of 300x500 give a minimum of 300x300.
    m_window->setMinimumSize(m_window->minimumSize().boundedTo(size));
    m_window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    m_window->resize(size);
    if (!m_resizable)
        m_window->setFixedSize(size);
}

void WidgetWindowManager::setMinimumSize(QSize size)
{
    if (m_window)
        m_window->setMinimumSize(size);
}

void WidgetWindowManager::setResizable(bool resizable)
{
    m_resizable = resizable;
    if (!m_window)
        return;
    if (resizable)
        m_window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    else
        m_window->setFixedSize(m_window->size());
}

void WidgetWindowManager::center()
{
    if (!m_window)
        return;
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect area = screen->availableGeometry();
    if (!area.isValid())
        area = screen->geometry();
    QRect frame = m_window->frameGeometry();
    // The frame includes the title bar and borders, and move() positions that frame, so the whole
    // window is centred rather than its content.
    frame.moveCenter(area.center());
    m_window->move(frame.topLeft());
}

void WidgetWindowManager::setProgressBar(double progress)
{
    if (m_window)
        m_window->setProperty("taskProgress", progress);
    publishLauncherProgress(progress);
}
