#pragma once
#include <QObject>
#include <memory>

// A real number whose listeners hear of every change; setting the value it already holds is silent.
class RealNotifier : public QObject {
    Q_OBJECT
public:
    explicit RealNotifier(double value = 0.0, QObject *parent = nullptr) : QObject(parent), m_value(value) {}
    double value() const { return m_value; }
    void setValue(double value)
    {
        if (value == m_value)
            return;
        m_value = value;
        emit changed(m_value);
    }

signals:
    void changed(double value);

private:
    double m_value;
};

using RealNotifierPtr = std::shared_ptr<RealNotifier>;
