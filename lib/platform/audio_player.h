#pragma once
#include <QObject>
#include <QUrl>

class AudioPlayer : public QObject {
    Q_OBJECT
public:
    enum class State { Stopped, Playing, Paused, Completed };
    Q_ENUM(State)
    using QObject::QObject;
    virtual void play(const QUrl &source) = 0;
    virtual void stop() = 0;
    virtual void release() = 0;
    virtual State state() const = 0;
signals:
    void stateChanged(AudioPlayer::State state);
    void failed(const QString &reason);
};
