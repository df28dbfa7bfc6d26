/*
 * Interface for reading the computer's name and operating system version.
 */
#pragma once
#include <QObject>
#include <QString>

class DeviceInfo : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QString computerName() const = 0;
    virtual QString osVersion() const = 0;
};
