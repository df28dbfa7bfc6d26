#pragma once
#include <QObject>
#include <memory>

// A flag that tells a running request to stop.
class StopSignal : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool value() const { return m_value; }
    void set(bool value)
    {
        if (value == m_value)
            return;
        m_value = value;
        emit changed(value);
    }

signals:
    void changed(bool value);

private:
    bool m_value = false;
};

using StopSignalPtr = std::shared_ptr<StopSignal>;
