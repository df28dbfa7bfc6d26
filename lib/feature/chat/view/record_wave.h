#pragma once
#include <QColor>
#include <QEasingCurve>
#include <QElapsedTimer>
#include <QList>
#include <QTimer>
#include <QWidget>

// One bar of the recording wave: 3 wide with rounded ends, growing from 0 to 50 and back without end,
// each way taking `duration` along the curve.
struct VisualComponent {
    int duration = 500;
    QColor color;
    QEasingCurve curve;
    static constexpr double width = 3;
    static constexpr double maxHeight = 50;
    static constexpr double radius = 5;
    // The bar's height `elapsedMs` after it started.
    double heightAt(qint64 elapsedMs) const;
};

// The moving wave shown while a voice message is recorded: barCount bars spaced evenly, bar i with
// the colour at i mod 4 and the duration at i mod 5. It moves only while shown and starts over when
// shown again.
class MusicVisualizer : public QWidget {
    Q_OBJECT
public:
    MusicVisualizer(QList<QColor> colors, QList<int> durations, int barCount, QEasingCurve curve,
                    QWidget *parent = nullptr);

    void setBarCount(int barCount);
    int barCount() const { return int(m_bars.size()); }
    const QList<VisualComponent> &bars() const { return m_bars; }
    bool isRunning() const { return m_tick.isActive(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void build(int barCount);

    QList<QColor> m_colors;
    QList<int> m_durations;
    QEasingCurve m_curve;
    QList<VisualComponent> m_bars;
    QElapsedTimer m_clock;
    QTimer m_tick;
};
