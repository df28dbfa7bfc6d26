#pragma once
#include "config/enum/lang_chat.h"
#include "core/cancel_token.h"
#include "feature/chat/model/chat_model.h"
#include "feature/chat/model/word_lang.h"

#include <QCoroTask>
#include <QList>
#include <QString>

class AppScope;

// The service calls of voice input and read-aloud. Every failure leaves as a TextError holding the
// message the user sees, in the interface language.
class VoiceApi {
public:
    explicit VoiceApi(AppScope &scope) : m_scope(scope) {}

    // The transcript of the recording at `path`.
    QCoro::Task<QString> convertAudioToText(QString path, CancelTokenPtr cancelToken);

    // The address of the spoken message.
    QCoro::Task<QString> getAudioForText(CancelTokenPtr cancelToken, ChatModel message);
    // The dialogue markup of the runs, each spoken by the voice of its detected language.
    QCoro::Task<QString> getMassageSend(QList<WordLang> runs, CancelTokenPtr cancelToken = {});
    static LangChat getLang(const QString &word);
    // Twi when the translation endpoint cannot say.
    QCoro::Task<LangChat> detectLanguage(QString text, CancelTokenPtr cancelToken = {});

private:
    AppScope &m_scope;
};
