/*
 * Speaks a list of text pieces through two coroutines running side by side on one object.
 * synthesizeAll turns the pieces into WAV files in order and raises m_ready after each; run plays
 * those files in the same order and waits when it catches up. They meet in m_ready, m_failure and
 * the changed signal, which cancellation and player state changes also emit. The samples also
 * gather in a .part file that gets its final name after the last piece.
 */
#include "built_in_reading.h"

#include "core/signal_wait.h"
#include "core/speech/built_in_voice.h"
#include "core/speech/wave_file.h"
#include "core/text_error.h"

#include <QCoroFuture>
#include <QDebug>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>
#include <chrono>

using namespace std::chrono_literals;

BuiltInReading::BuiltInReading(QList<WordLang> pieces, QString recordingPath, QPointer<AudioPlayer> player,
                               CancelTokenPtr token, QObject *parent)
    : QObject(parent), m_pieces(std::move(pieces)), m_recordingPath(std::move(recordingPath)),
      m_player(std::move(player)), m_token(std::move(token)), m_recording(m_recordingPath + QStringLiteral(".part"))
{
    connect(m_token.get(), &CancelToken::cancelled, this, [this] {
        m_synthesizer.stop();
        emit changed();
    });
    if (m_player) {
        connect(m_player, &AudioPlayer::stateChanged, this, [this](AudioPlayer::State state) {
            if (state == AudioPlayer::State::Playing)
                m_sawPlaying = true;
            emit changed();
        });
    }
}

BuiltInReading::~BuiltInReading()
{
    // The synthesizer goes with the reading: it kills the process still running and reaps it.
    if (m_recording.isOpen()) {
        // Still open here means the recording was never completed, so the partial file goes; a
        // finished one is closed already and stays.
        m_recording.close();
        m_recording.remove();
    }
}

QString BuiltInReading::piecePath(int index) const
{
    return m_recordingPath + QStringLiteral(".piece%1.wav").arg(index);
}

// Stores a piece as its own WAV file and appends its samples to the recording. Calls must come in
// index order, since the last index completes the recording.
bool BuiltInReading::writePiece(int index, const SpeechPcm &pcm)
{
    const QByteArray &data = pcm.samples;
    QSaveFile piece(piecePath(index));
    if (!piece.open(QIODevice::WriteOnly) || piece.write(waveHeader(data.size(), pcm.sampleRate)) < 0
        || piece.write(data) != data.size() || !piece.commit())
        return false;
    if (!m_recording.isOpen()) {
        // The header is written last, once the length is known.
        if (!m_recording.open(QIODevice::WriteOnly | QIODevice::Truncate) || m_recording.write(QByteArray(44, '\0')) != 44)
            return false;
    }
    if (m_recording.write(data) != data.size())
        return false;
    // Pieces of 1000 and 500 bytes add up to 1500, a 1544-byte file with its header, which takes
    // the last piece's sample rate.
    m_recordedBytes += data.size();
    if (index == m_pieces.size() - 1) {
        if (!m_recording.seek(0) || m_recording.write(waveHeader(m_recordedBytes, pcm.sampleRate)) != 44)
            return false;
        m_recording.close();
        // QFile::rename does not overwrite, so an older recording has to go first.
        QFile::remove(m_recordingPath);
        if (!QFile::rename(m_recording.fileName(), m_recordingPath))
            return false;
        emit recorded(m_recordingPath);
    }
    return true;
}

QCoro::Task<> BuiltInReading::synthesizeAll()
{
    // The reading may be destroyed while a co_await is suspended; these locals live in the
    // coroutine frame and can still be tested afterwards.
    const QPointer<BuiltInReading> self(this);
    const CancelTokenPtr token = m_token;
    for (int index = 0; index < m_pieces.size(); ++index) {
        const WordLang piece = m_pieces.at(index);
        const QFuture<SpeechPcm> spoken = m_synthesizer.synthesize(piece.text, built_in_voice::voiceFor(piece.lang).name);
        QString failure;
        SpeechPcm pcm;
        try {
            pcm = co_await spoken;
        } catch (const TextError &error) {
            failure = error.text();
        } catch (const std::exception &error) {
            failure = QString::fromLocal8Bit(error.what());
        }
        // A stopped or destroyed reading's synthesizer ends its job without samples.
        if (!self || token->isCancelled())
            co_return;
        if (failure.isEmpty() && !writePiece(index, pcm))
            failure = QStringLiteral("the spoken piece cannot be written to %1").arg(QFileInfo(m_recordingPath).path());
        if (!failure.isEmpty()) {
            m_failure = failure;
            break;
        }
        // Raised after the file is written, so m_ready = 1 means piece 0 can be played.
        m_ready = index + 1;
        emit changed();
    }
    m_synthesisEnded = true;
    emit changed();
}

QCoro::Task<> BuiltInReading::run()
{
    const QPointer<BuiltInReading> self(this);
    const CancelTokenPtr token = m_token;
    // Runs beside the playback below; it catches its own failures and leaves them in m_failure.
    static_cast<void>(synthesizeAll());
    for (int index = 0; index < m_pieces.size(); ++index) {
        // Wait for the piece, then for its playing to end.
        while (m_ready <= index && m_failure.isEmpty() && !token->isCancelled()) {
            co_await waitForSignal(this, &BuiltInReading::changed, 5s);
            if (!self)
                co_return;
        }
        if (token->isCancelled())
            co_return;
        // A failure lets earlier pieces play out: with m_ready at 2, pieces 0 and 1 are heard and
        // index 2 throws.
        if (m_ready <= index)
            throw TextError(m_failure);
        if (!m_player)
            co_return;
        // Cleared before play, or a Completed state left by the previous piece could end this one
        // at once.
        m_sawPlaying = false;
        co_await m_player->play(QUrl::fromLocalFile(piecePath(index)));
        if (!self || token->isCancelled())
            co_return;
        emit pieceStarted(m_pieces.at(index));
        for (;;) {
            if (!self || !m_player || token->isCancelled())
                co_return;
            const AudioPlayer::State state = m_player->state();
            if (state == AudioPlayer::State::Playing)
                m_sawPlaying = true;
            else if (m_sawPlaying && state == AudioPlayer::State::Completed)
                break;
            else if (m_sawPlaying)
                co_return; // stopped or paused by someone else
            // The signal may also come from synthesis, or go out while nothing waits here, so the
            // state is read again on each wake-up, after 5 seconds at the latest.
            co_await waitForSignal(this, &BuiltInReading::changed, 5s);
        }
    }
}
