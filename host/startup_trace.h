#pragma once
#include <QApplication>
#include <QEvent>
#include <QResizeEvent>
#include <QWidget>
#include <cstdio>

// With TOLVIK_TRACE_STARTUP=<object name>, prints "first-frame" once the widget of that name has painted
// and "window-size W H" on every window resize, so a benchmark can time start-up from outside the process.
class StartupTrace : public QObject {
public:
    static void installIfRequested(QApplication &app)
    {
        const QString watchedName = qEnvironmentVariable("TOLVIK_TRACE_STARTUP");
        if (!watchedName.isEmpty())
            app.installEventFilter(new StartupTrace(watchedName, &app));
    }

protected:
    bool event(QEvent *event) override
    {
        if (event->type() != frameFlushed)
            return QObject::event(event);
        report("first-frame\n");
        return true;
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget)
            return false;
        if (event->type() == QEvent::Paint && !m_painted && widget->objectName() == m_watchedName) {
            m_painted = true;
            // The frame is flushed to the display right after this paint pass; a high-priority posted
            // event is handled next, ahead of whatever else the program has queued meanwhile.
            QCoreApplication::postEvent(this, new QEvent(frameFlushed), Qt::HighEventPriority);
        } else if (event->type() == QEvent::Resize && widget->isWindow()) {
            const QSize size = static_cast<QResizeEvent *>(event)->size();
            report(QStringLiteral("window-size %1 %2\n").arg(size.width()).arg(size.height()).toUtf8());
        }
        return false;
    }

private:
    StartupTrace(QString watchedName, QObject *parent) : QObject(parent), m_watchedName(std::move(watchedName)) {}
    static void report(const QByteArray &line)
    {
        std::fputs(line.constData(), stderr);
        std::fflush(stderr);
    }
    static inline const QEvent::Type frameFlushed = static_cast<QEvent::Type>(QEvent::registerEventType());
    const QString m_watchedName;
    bool m_painted = false;
};
