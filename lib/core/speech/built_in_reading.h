#pragma once
#include "openai/cancel_token.h"
#include "core/speech/espeak_synthesizer.h"
#include "feature/chat/model/word_lang.h"
#include "platform/audio_player.h"

#include <QCoroTask>
#include <QFile>
#include <QObject>
#include <QPointer>

// One answer read with the built-in voice. Its pieces are synthesized in order, one espeak-ng process
// at a time, while the player plays those already made, so the first sound waits for the first piece
// only. Every piece is also added to one recording of the whole answer, which plays again without
// synthesizing. Cancelling the token, or destroying the reading, kills the running process and ends
// playback.
class BuiltInReading : public QObject {
    Q_OBJECT
public:
    // `recordingPath` names the whole answer's file; its pieces are written beside it.
    BuiltInReading(QList<WordLang> pieces, QString recordingPath, QPointer<AudioPlayer> player, CancelTokenPtr token,
                   QObject *parent = nullptr);
    ~BuiltInReading() override;

    // Completes when the last piece has played, or when the token is cancelled or the player stopped by
    // someone else. Throws TextError when a piece cannot be synthesized or played.
    QCoro::Task<> run();

signals:
    // A piece starts to play; the first one is the reading's first sound.
    void pieceStarted(const WordLang &piece);
    // Every piece has been synthesized and the recording at `path` is complete.
    void recorded(const QString &path);
    // Something the playback waits for has happened.
    void changed();

private:
    QCoro::Task<> synthesizeAll();
    bool writePiece(int index, const SpeechPcm &pcm);
    QString piecePath(int index) const;

    QList<WordLang> m_pieces;
    QString m_recordingPath;
    QPointer<AudioPlayer> m_player;
    CancelTokenPtr m_token;
    EspeakSynthesizer m_synthesizer;
    QFile m_recording;
    qint64 m_recordedBytes = 0;
    int m_ready = 0;          // pieces synthesized and written
    bool m_synthesisEnded = false;
    QString m_failure;
    bool m_sawPlaying = false;
};
