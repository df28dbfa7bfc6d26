/*
 * Converts design units to window units by the ratio of the current window to the design size, and
 * signals when the window size changes.
 */
#pragma once
#include <QObject>
#include <QSize>

// Sizes proportional to the window against a design size of 360 × 690; font sizes follow the width.
class ScreenUtil : public QObject {
    Q_OBJECT
public:
    static constexpr QSize designSize{360, 690};
    using QObject::QObject;

    void setWindowSize(QSize size)
    {
        // An empty size is ignored so that the factors cannot drop to zero, and an unchanged one
        // sends no signal.
        if (size == m_size || size.isEmpty())
            return;
        m_size = size;
        emit changed();
    }
    QSize windowSize() const { return m_size; }
    double scaleWidth() const { return double(m_size.width()) / designSize.width(); }
    double scaleHeight() const { return double(m_size.height()) / designSize.height(); }
    double w(double v) const { return v * scaleWidth(); }
    double h(double v) const { return v * scaleHeight(); }
    // The smaller factor wins: at 720 by 690 the factors are 2 and 1, so r(10) is 10 while w(10)
    // is 20.
    double r(double v) const { return v * std::min(scaleWidth(), scaleHeight()); }
    double sp(double v) const { return v * scaleWidth(); }

signals:
    void changed();

private:
    // Starting at the design size makes both factors 1 until a window size arrives.
    QSize m_size{designSize};
};
