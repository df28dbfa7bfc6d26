#pragma once
#include <QObject>
#include <QRectF>
#include <functional>
#include <optional>

// Identifies one component of a screen so the engine can ask where it is. The component attaches a
// function giving its painted bounds in window coordinates (the coordinates of pointer offsets) and
// detaches when it goes away.
class ComponentKey : public QObject {
    Q_OBJECT
public:
    using Bounds = std::function<QRectF()>;
    using QObject::QObject;

    void attach(Bounds bounds) { m_bounds = std::move(bounds); }
    void detach() { m_bounds = nullptr; }
    // None while no component carries the key.
    std::optional<QRectF> bounds() const
    {
        if (!m_bounds)
            return std::nullopt;
        return m_bounds();
    }

private:
    Bounds m_bounds;
};
