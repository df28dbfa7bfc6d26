#pragma once
#include <QObject>

// Network reachability. Unknown counts as online; only an explicit "disconnected" is offline.
class Connectivity : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool isOnline() const = 0;
signals:
    void onlineChanged(bool online);
};
