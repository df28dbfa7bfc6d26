#pragma once
#include "platform/audio_player.h"

#include <QMediaPlayer>

// Plays a local or web address over Qt Multimedia.
class QtAudioPlayer : public AudioPlayer {
    Q_OBJECT
public:
    explicit QtAudioPlayer(QObject *parent = nullptr);
    ~QtAudioPlayer() override;

    QCoro::Task<> play(QUrl source) override;
    QCoro::Task<> stop() override;
    void release() override;
    State state() const override { return m_state; }
    // Milliseconds into the current source.
    qint64 position() const;

signals:
    // The current source loaded further, or failed.
    void loadProgressed();

private:
    QMediaPlayer &player();
    void onPlaybackState(QMediaPlayer::PlaybackState state);
    void setState(State state);

    QMediaPlayer *m_player = nullptr; // its audio output is its child
    quint64 m_attempt = 0;
    QString m_failure;
    State m_state = State::Stopped;
};
