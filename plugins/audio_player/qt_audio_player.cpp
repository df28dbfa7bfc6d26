#include "qt_audio_player.h"

QtAudioPlayer::QtAudioPlayer(QObject *parent) : AudioPlayer(parent)
{
    m_player.setAudioOutput(&m_output);
    connect(&m_player, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState s) {
        if (s == QMediaPlayer::PlayingState)
            setState(State::Playing);
        else if (s == QMediaPlayer::PausedState)
            setState(State::Paused);
        else
            setState(m_player.mediaStatus() == QMediaPlayer::EndOfMedia ? State::Completed : State::Stopped);
    });
    connect(&m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString &text) {
        emit failed(text);
        setState(State::Stopped);
    });
}

void QtAudioPlayer::play(const QUrl &source)
{
    m_player.setSource(source);
    m_player.play();
}

void QtAudioPlayer::stop()
{
    m_player.stop();
}

void QtAudioPlayer::release()
{
    m_player.stop();
    m_player.setSource(QUrl());
}

void QtAudioPlayer::setState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(state);
}
