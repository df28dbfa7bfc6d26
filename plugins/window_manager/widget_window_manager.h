/*
 * Translates the window manager interface into calls on a QWidget that it does not own;
 * isResizable answers from a stored flag, not from the widget.
 */
#pragma once
#include "platform/window_manager.h"

#include <QPointer>
#include <QWidget>

// The window manager over the host's top-level widget.
class WidgetWindowManager : public WindowManager {
    Q_OBJECT
public:
    explicit WidgetWindowManager(QWidget *window, QObject *parent = nullptr);
    void ensureInitialized() override {}
    void waitUntilReadyToShow(const WindowOptions &options, std::function<void()> onReady) override;
    void show() override;
    void focus() override;
    void maximize(bool vertically) override;
    void restore() override;
    void minimize() override;
    void close() override;
    QSize size() const override;
    void setSize(QSize size) override;
    void setMinimumSize(QSize size) override;
    bool isResizable() const override { return m_resizable; }
    void setResizable(bool resizable) override;
    void center() override;
    void setProgressBar(double progress) override;

private:
    // Becomes null when the widget is destroyed, so each use tests it first.
    QPointer<QWidget> m_window;
    // Read by setSize and maximize to decide whether to fix the size again.
    bool m_resizable = true;
};
