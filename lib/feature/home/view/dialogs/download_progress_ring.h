#pragma once
#include <QProgressBar>

// A circular ring filled to a fraction, with the percentage written in its centre to two decimals.
// A progress bar underneath, so assistive technology reads it as one, with its value.
class DownloadProgressRing : public QProgressBar {
    Q_OBJECT
public:
    explicit DownloadProgressRing(QWidget *parent = nullptr);
    // 0 to 1.
    void setFraction(double fraction);
    double fraction() const { return m_fraction; }
    // "37.50%".
    QString percentText() const;
    QString text() const override { return percentText(); }
    QSize sizeHint() const override { return {130, 130}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_fraction = 0.0;
};
