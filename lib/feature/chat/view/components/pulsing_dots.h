#pragma once
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

// Three dots that swell and shrink one after the other: something is on its way.
class PulsingDots : public QWidget {
    Q_OBJECT
public:
    static constexpr int periodMs = 1200;
    explicit PulsingDots(QColor color, QWidget *parent = nullptr);
    bool isRunning() const { return m_tick.isActive(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QColor m_color;
    QElapsedTimer m_clock;
    QTimer m_tick;
};
