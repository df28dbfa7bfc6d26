// Read-aloud with the built-in voice: no speech account and no network needed. The answer plays piece
// by piece while the rest is synthesized; the whole recording is kept on the message for the next read.
#include "chat_bloc.h"

#include "feature/chat/model/spoken_message.h"

#include "config/app_controller/storg/app_storg.h"
#include "core/speech/built_in_reading.h"
#include "core/speech/built_in_voice.h"
#include "core/speech/speech_pieces.h"
#include "core/text_error.h"

#include <QDebug>
#include <QDir>
#include <QTemporaryDir>
#include <QUrl>

QCoro::Task<> ChatBloc::speakWithBuiltInVoice(ChatModelPtr model)
{
    const QPointer<ChatBloc> self(this);
    const CancelTokenPtr token = makeCancelToken();
    m_readingToken = token;
    m_speechFetches.append(token);
    emitChanges({.isTyping = true, .cancelToken = token});
    // Read now: the chat may be gone when the reading fails.
    const QString somethingWentWrong = scope().langKey().somethingWentWrong();
    const QString voiceFailed = scope().langKey().builtInVoiceFailed();
    const QString voiceNotInstalled = scope().langKey().builtInVoiceNotInstalled();
    QString failure;
    try {
        const QList<WordLang> pieces = speech_pieces::cut(co_await m_apiService.getRunsForBuiltInVoice(token, spokenMessage(*model)));
        const QString folder = self ? speechFolder() : QString();
        if (self && !token->isCancelled() && !pieces.isEmpty()) {
            if (folder.isEmpty())
                throw TextError(voiceFailed); // speechFolder() logged why
            const QString path = QDir(folder).filePath(QStringLiteral("answer-%1.wav").arg(++m_readings));
            const QPointer<BuiltInReading> reading = new BuiltInReading(pieces, path, m_state.audioPlayer, token, this);
            connect(reading, &BuiltInReading::pieceStarted, this, [this, token](const WordLang &piece) {
                // The first sound ends the wait; the chat is free while the rest plays.
                releaseSpeechFetch(token);
                noticeSubstituteVoice(piece.lang);
            });
            connect(reading, &BuiltInReading::recorded, this,
                    [model](const QString &file) { model->audioUrl = QUrl::fromLocalFile(file).toString(); });
            // The reading's own words are for the log; the person is told in their language.
            QString readingFailure;
            try {
                co_await reading->run();
            } catch (const TextError &error) {
                readingFailure = error.text();
            } catch (...) {
                if (reading)
                    reading->deleteLater();
                throw;
            }
            if (reading)
                reading->deleteLater();
            if (!readingFailure.isEmpty()) {
                qDebug().noquote() << "read-aloud with the built-in voice failed:" << readingFailure;
                throw TextError(built_in_voice::espeakProgram().isEmpty() ? voiceNotInstalled : voiceFailed);
            }
        }
    } catch (const TextError &error) {
        failure = error.text();
    } catch (const std::exception &error) {
        qDebug().noquote() << "read-aloud with the built-in voice failed:" << error.what();
        failure = somethingWentWrong;
    }
    if (!self)
        co_return;
    if (failure.isEmpty() && token->isCancelled())
        failure = token->reason(); // the stop mark says why; stop-reading and close give no reason
    if (!failure.isEmpty())
        emitChanges({.errorMassageInToast = failure});
    releaseSpeechFetch(token);
    if (m_readingToken == token)
        m_readingToken.reset();
}

void ChatBloc::releaseSpeechFetch(const CancelTokenPtr &token)
{
    // With two tokens listed, the first release emits nothing and the second ends isTyping. A
    // token already taken off by stopSpeechFetches emits nothing either.
    if (m_speechFetches.removeOne(token) && m_speechFetches.isEmpty())
        emitChanges({.isTyping = false});
}

void ChatBloc::stopBuiltInReading()
{
    // The member is emptied before cancel runs, so code reached from the cancel finds no current
    // reading.
    if (const CancelTokenPtr token = std::exchange(m_readingToken, {}))
        token->cancel();
}

void ChatBloc::noticeSubstituteVoice(LangChat lang)
{
    if (built_in_voice::voiceFor(lang).spokenAs == lang)
        return;
    AppStorg &storg = scope().appStorg();
    if (storg.isTwiVoiceNoticeShown())
        return;
    storg.setTwiVoiceNoticeShown();
    emitChanges({.errorMassageInToast = scope().langKey().twiReadWithEnglishVoice()});
}

QString ChatBloc::speechFolder()
{
    // Created on first use and shared by later readings. QTemporaryDir deletes its folder when
    // destroyed, so the recordings last no longer than m_speechFolder. A failed folder is dropped,
    // which lets the next reading try again.
    if (!m_speechFolder) {
        m_speechFolder = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("tolvik-speech-XXXXXX")));
        if (!m_speechFolder->isValid()) {
            qDebug().noquote() << "read-aloud: no folder for spoken answers:" << m_speechFolder->errorString();
            m_speechFolder.reset();
            return {};
        }
    }
    return m_speechFolder->path();
}
