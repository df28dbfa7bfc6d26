/*
 * Interface for the primary display's measurements, with a signal for changes of its size.
 */
#pragma once
#include <QObject>
#include <QRect>
#include <QSize>

class ScreenInfo : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QRect primaryVisibleArea() const = 0;
    virtual QSize primarySize() const = 0;
signals:
    void primarySizeChanged(QSize size);
};
