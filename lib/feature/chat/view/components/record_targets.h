#pragma once
#include <QPointF>
#include <QPointer>
#include <QWidget>

class ComponentKey;
class PositionStream;

// The red bin shown while recording: dragging the microphone onto it discards the recording. It
// answers the chat's questions about its painted bounds through its key.
class DeleteTarget : public QWidget {
    Q_OBJECT
public:
    static constexpr int outlinedSize = 25;
    static constexpr int filledSize = 29;
    DeleteTarget(ComponentKey *key, QWidget *parent = nullptr);
    ~DeleteTarget() override;

    void setInCancel(bool inCancel);
    bool isInCancel() const { return m_inCancel; }
    // Bounds of the painted bin in window coordinates.
    QRectF paintedBounds() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<ComponentKey> m_key;
    bool m_inCancel = false;
};

// A white microphone that follows the pointer while the microphone button is held. The positions are
// window coordinates; the icon is centred on the point the chat engine tests against the bin, so a drop
// counts exactly where the icon is seen.
class MicFollower : public QWidget {
    Q_OBJECT
public:
    static constexpr int side = 24;
    // Where, from a position, the chat engine tests for a drop on the bin.
    static constexpr QPointF dropPoint{12, 45};
    MicFollower(PositionStream *stream, QWidget *parent = nullptr);
    // The latest point, none before the first.
    bool hasPosition() const { return m_has; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void follow(QPointF position);
    bool m_has = false;
};
