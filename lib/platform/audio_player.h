#pragma once
#include <QCoroTask>
#include <QObject>
#include <QUrl>

// Plays audio from a local or web address. The multimedia objects are created on first play.
class AudioPlayer : public QObject {
    Q_OBJECT
public:
    enum class State { Stopped, Playing, Paused, Completed };
    Q_ENUM(State)
    using QObject::QObject;

    // Replaces the source and plays it; completes once the audio plays, throws TextError with the
    // player's failure text when the address cannot be played.
    virtual QCoro::Task<> play(QUrl source) = 0;
    // Completes once the player has stopped.
    virtual QCoro::Task<> stop() = 0;
    // Stops and frees the multimedia objects.
    virtual void release() = 0;
    virtual State state() const = 0;

signals:
    void stateChanged(AudioPlayer::State state);
    void failed(const QString &reason);
};
