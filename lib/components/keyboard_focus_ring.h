#pragma once
#include <QPointer>
#include <QWidget>

// An amber ring around the control the keyboard has just moved to (Tab, Shift+Tab), in any window of the
// app, so a person working without a mouse always sees where they are. Clicks show no ring.
class KeyboardFocusRing : public QWidget {
    Q_OBJECT
public:
    static constexpr int margin = 3;
    // Watches the whole application for as long as `owner` lives.
    static void install(QObject *owner);

    QWidget *target() const { return m_target; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    explicit KeyboardFocusRing(QWidget *target);
    void follow();

    QPointer<QWidget> m_target;
    friend class KeyboardFocusWatcher;
};
