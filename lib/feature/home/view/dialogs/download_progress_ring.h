#pragma once
#include <QWidget>

// A circular ring filled to a fraction, with the percentage written in its centre to two decimals.
class DownloadProgressRing : public QWidget {
    Q_OBJECT
public:
    explicit DownloadProgressRing(QWidget *parent = nullptr);
    // 0 to 1.
    void setFraction(double fraction);
    double fraction() const { return m_fraction; }
    // "37.50%".
    QString percentText() const;
    QSize sizeHint() const override { return {130, 130}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_fraction = 0.0;
};
