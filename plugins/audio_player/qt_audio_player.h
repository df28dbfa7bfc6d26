#pragma once
#include "platform/audio_player.h"

#include <QAudioOutput>
#include <QMediaPlayer>

class QtAudioPlayer : public AudioPlayer {
    Q_OBJECT
public:
    explicit QtAudioPlayer(QObject *parent = nullptr);
    void play(const QUrl &source) override;
    void stop() override;
    void release() override;
    State state() const override { return m_state; }

private:
    void setState(State state);
    QMediaPlayer m_player;
    QAudioOutput m_output;
    State m_state = State::Stopped;
};
