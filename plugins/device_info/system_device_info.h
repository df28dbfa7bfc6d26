/*
 * Answers the computer name and the system version straight from QSysInfo, keeping no state.
 */
#pragma once
#include "platform/device_info.h"

#include <QSysInfo>

class SystemDeviceInfo : public DeviceInfo {
    Q_OBJECT
public:
    using DeviceInfo::DeviceInfo;
    QString computerName() const override { return QSysInfo::machineHostName(); }
    QString osVersion() const override { return QSysInfo::prettyProductName(); }
};
