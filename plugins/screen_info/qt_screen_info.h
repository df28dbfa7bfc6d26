/*
 * Reports the primary screen's usable area, its size, and changes of that size.
 */
#pragma once
#include "platform/screen_info.h"

class QtScreenInfo : public ScreenInfo {
    Q_OBJECT
public:
    explicit QtScreenInfo(QObject *parent = nullptr);
    QRect primaryVisibleArea() const override;
    QSize primarySize() const override;
};
