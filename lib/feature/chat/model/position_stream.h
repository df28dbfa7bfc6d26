#pragma once
#include <QObject>
#include <QPointF>
#include <optional>

// Positions added by the engine, heard by the screen (the pointer while the microphone is dragged).
class PositionStream : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void add(QPointF position)
    {
        m_last = position;
        emit positionAdded(position);
    }
    // The latest position, none before the first.
    std::optional<QPointF> last() const { return m_last; }

signals:
    void positionAdded(QPointF position);

private:
    std::optional<QPointF> m_last;
};
