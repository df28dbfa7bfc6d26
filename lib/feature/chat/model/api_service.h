#pragma once
#include "config/enum/lang_chat.h"
#include "openai/cancel_token.h"
#include "feature/chat/model/chat_model.h"
#include "feature/chat/model/history_entry.h"
#include "feature/chat/model/word_lang.h"
#include "openai/async_stream.h"
#include "openai/openai_models.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

class AppScope;

// The chat's calls to the model services. Failures leave as TextError holding one of the localized
// texts (no network, cancelled, something went wrong), except the errors of a stream that has begun,
// which reach the listener as they are. The service may go away while a call runs: calls read what
// they need from it before their first wait.
class ApiService {
public:
    explicit ApiService(AppScope &scope);

    // The smart assistant's answer to the history, streamed. The stream reports its end only when the
    // answer's body ends by itself; cancelling the token stops it silently.
    AsyncStream<OpenAIStreamChatCompletionModel> sendMessage(CancelTokenPtr cancelToken, QList<HistoryEntry> history);
    // One answer, not streamed: the first choice's content. Sends at most the last three entries.
    QCoro::Task<QString> sendMessageLang(CancelTokenPtr cancelToken, QList<HistoryEntry> history);
    // Asks the model to name the language of the text.
    QCoro::Task<LangChat> getLangCode(CancelTokenPtr cancelToken, QString text);
    // The private assistant's answer, as text pieces; a character split between two received blocks
    // comes whole with the later piece. Cancelling the token stops it silently.
    AsyncStream<QString> sendMessageChatBoot(CancelTokenPtr cancelToken, QList<HistoryEntry> history);

    // Voice input (api_service_voice.cpp): the transcript of the recording at `path`.
    QCoro::Task<QString> convertAudioToText(QString path, CancelTokenPtr cancelToken);

    // Read-aloud (api_service_speech.cpp): the address of the message spoken, each run of one language
    // by the voice of that language.
    QCoro::Task<QString> getAudioForText(CancelTokenPtr cancelToken, ChatModel message);
    // The dialogue markup of the runs, merged to at most six, each spoken by the voice of its detected language.
    QCoro::Task<QString> getMassageSend(QList<WordLang> runs, CancelTokenPtr cancelToken = {});
    // The language a word's script suggests.
    static LangChat getLang(const QString &word);
    // The language the translation endpoint detects; Twi when it cannot say.
    QCoro::Task<LangChat> detectLanguage(QString text, CancelTokenPtr cancelToken = {});

    // Built-in voice (api_service_built_in_speech.cpp): read-aloud speaks with it when no speech-service
    // token is configured.
    bool usesBuiltInVoice() const;
    // The message cut into runs as for the speech service. The translation endpoint names each run's
    // language when it is configured and reachable; otherwise, or when it cannot say, the run's script does.
    QCoro::Task<QList<WordLang>> getRunsForBuiltInVoice(CancelTokenPtr cancelToken, ChatModel message);

    // The question that asks for the language of the text's first words.
    static QString langCodeQuestion(const QString &text);
    // The language a reply names; English when it names none of those asked about.
    static LangChat langCodeFromReply(const QString &reply);
    // The body of the language-naming request.
    static QByteArray langRequestBody(const QString &model, const QList<HistoryEntry> &history);
    // The body of a request to the document bot: {"chatId", "messages", "stream": true}.
    static QByteArray chatBootBody(const QString &chatbotId, const QList<HistoryEntry> &history);

private:
    QPointer<AppScope> m_scope;
};
