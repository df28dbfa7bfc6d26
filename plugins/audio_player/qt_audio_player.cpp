/*
 * Drives a QMediaPlayer created on first use and maps its signals to the states of AudioPlayer.
 * play starts a source, then sleeps until loadProgressed and rereads the status, until the source
 * is buffered, finished or failed. Both play and release raise m_attempt, so an older play still
 * waiting notices and returns quietly.
 */
#include "qt_audio_player.h"

#include "core/signal_wait.h"
#include "core/text_error.h"

#include <QAudioOutput>
#include <QDebug>
#include <QPointer>
#include <chrono>

using namespace std::chrono_literals;

namespace {
// A source that neither plays nor fails within this time counts as unplayable.
constexpr auto loadLimit = 20s;
} // namespace

QtAudioPlayer::QtAudioPlayer(QObject *parent) : AudioPlayer(parent) {}

QtAudioPlayer::~QtAudioPlayer()
{
    // The media player has no parent, so it is deleted by hand.
    delete m_player;
}

QMediaPlayer &QtAudioPlayer::player()
{
    if (!m_player) {
        m_player = new QMediaPlayer;
        m_player->setAudioOutput(new QAudioOutput(m_player));
        connect(m_player, &QMediaPlayer::playbackStateChanged, this, &QtAudioPlayer::onPlaybackState);
        connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
            // The end of the media may be reported after the stop it causes.
            if (status == QMediaPlayer::EndOfMedia)
                setState(State::Completed);
            emit loadProgressed();
        });
        connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString &text) {
            qDebug().noquote() << "player:" << text;
            // The first error wins until the next play clears it.
            if (m_failure.isEmpty())
                m_failure = text;
            emit loadProgressed();
        });
    }
    return *m_player;
}

QCoro::Task<> QtAudioPlayer::play(QUrl source)
{
    QPointer<QtAudioPlayer> self(this);
    const quint64 attempt = ++m_attempt;
    m_failure.clear();
    QMediaPlayer &p = player();
    // Setting the same source again is ignored, and a finished one does not start over: load it afresh.
    if (p.source() == source)
        p.setSource(QUrl());
    p.setSource(source);
    p.play();
    for (;;) {
        // This object may be gone after the wait, so self is tested before any member is read.
        if (!self || m_attempt != attempt)
            co_return; // a newer source or a release took over
        const QMediaPlayer::MediaStatus status = m_player->mediaStatus();
        if (!m_failure.isEmpty() || status == QMediaPlayer::InvalidMedia) {
            const QString failure = m_failure.isEmpty() ? QStringLiteral("The audio cannot be played") : m_failure;
            m_player->stop();
            emit failed(failure);
            throw TextError(failure);
        }
        if (status == QMediaPlayer::BufferedMedia || status == QMediaPlayer::EndOfMedia)
            co_return;
        // The limit runs anew after each loadProgressed, so it bounds the silence, not the whole
        // load. On a timeout the loop goes round once more and leaves through the failure branch
        // above.
        if (!co_await waitForSignal(this, &QtAudioPlayer::loadProgressed, loadLimit)) {
            if (!self || m_attempt != attempt)
                co_return;
            m_failure = QStringLiteral("The audio did not load in time");
        }
    }
}

QCoro::Task<> QtAudioPlayer::stop()
{
    if (!m_player)
        co_return;
    // Guarded, because release may delete the player during the wait.
    QPointer<QMediaPlayer> p = m_player;
    p->stop();
    while (p && p->playbackState() != QMediaPlayer::StoppedState) {
        if (!co_await waitForSignal(p.data(), &QMediaPlayer::playbackStateChanged, 2s))
            break;
    }
}

void QtAudioPlayer::release()
{
    ++m_attempt;
    if (m_player) {
        // Cut off before the stop, so late signals of the old player cannot change the state.
        m_player->disconnect(this);
        m_player->stop();
        // Deferred: release may run inside one of the player's own signals.
        m_player->deleteLater();
        m_player = nullptr;
    }
    setState(State::Stopped);
    // Wakes a play that is still waiting, which finds m_attempt changed and returns.
    emit loadProgressed();
}

qint64 QtAudioPlayer::position() const
{
    return m_player ? m_player->position() : 0;
}

// Qt reports the same stopped state for a finished source and a halted one; the media status tells
// them apart.
void QtAudioPlayer::onPlaybackState(QMediaPlayer::PlaybackState state)
{
    if (state == QMediaPlayer::PlayingState)
        setState(State::Playing);
    else if (state == QMediaPlayer::PausedState)
        setState(State::Paused);
    else
        setState(m_player && m_player->mediaStatus() == QMediaPlayer::EndOfMedia ? State::Completed : State::Stopped);
}

void QtAudioPlayer::setState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(state);
}
