/*
 * Declares a fixed 36 by 36 spinner that needs no outside control, since showing and hiding it
 * start and stop the animation.
 */
#pragma once
#include <QColor>
#include <QTimer>
#include <QWidget>

// An endless spinning ring in the accent colour.
class ProgressRing : public QWidget {
    Q_OBJECT
public:
    explicit ProgressRing(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {36, 36}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer m_tick;
    // Whole degrees, kept within 0 to 359 by the tick handler.
    int m_angle = 0;
};
