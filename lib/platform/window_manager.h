#pragma once
#include <QObject>
#include <QSize>
#include <QString>
#include <functional>

struct WindowOptions {
    QSize size;
    bool center = false;
    QSize minimumSize;
    bool transparentBackground = false;
    bool skipTaskbar = false;
    QString title;
    bool titleBarHidden = false;
    bool windowButtonVisible = true;
};

// The one desktop window of the app.
class WindowManager : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void ensureInitialized() = 0;
    // Applies the options; calls onReady once the window can be shown.
    virtual void waitUntilReadyToShow(const WindowOptions &options, std::function<void()> onReady) = 0;
    virtual void show() = 0;
    virtual void focus() = 0;
    virtual void maximize(bool vertically) = 0;
    virtual void restore() = 0;
    virtual void minimize() = 0;
    virtual void close() = 0;
    virtual QSize size() const = 0;
    virtual void setSize(QSize size) = 0;
    virtual void setMinimumSize(QSize size) = 0;
    virtual bool isResizable() const = 0;
    virtual void setResizable(bool resizable) = 0;
    // Centre on the primary display's visible area.
    virtual void center() = 0;
    // Progress on the window's icon, 0..1; negative hides it.
    virtual void setProgressBar(double progress) = 0;
};

