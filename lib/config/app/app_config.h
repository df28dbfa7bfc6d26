/*
 * Declares the object that reshapes the window for each stage; it does not own the window manager,
 * and its guarded pointer turns null when the manager is destroyed.
 */
#pragma once
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSize>

#include "platform/window_manager.h"

// The window's shape through the app's life: start-up, splash, home and chat.
class AppConfig : public QObject {
    Q_OBJECT
public:
    static constexpr QSize splashSize{600, 350};

    explicit AppConfig(WindowManager *windowManager, QObject *parent = nullptr);

    QSize savedSize() const { return m_savedSize; }
    void setSavedSize(QSize size) { m_savedSize = size; }
    WindowManager *windowManager() const { return m_windowManager; }

    QCoro::Task<> initialWindows();
    QCoro::Task<> setSplashSize();
    QCoro::Task<> setResizeAndMinimize();
    QCoro::Task<> setMaximize();

private:
    QPointer<WindowManager> m_windowManager;
    // Stays 0 by 0 until setSavedSize() is called, which should happen before
    // setResizeAndMinimize() applies it.
    QSize m_savedSize{0, 0};
};
