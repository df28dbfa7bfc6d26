// Read-aloud with the built-in voice: the same runs as for the speech service, their languages named
// without a speech account and, when the translation endpoint is missing or unreachable, without a network.
#include "api_service.h"

#include "app_scope.h"
#include "config/app_controller/storg/app_storg.h"
#include "core/speech/built_in_voice.h"
#include "feature/chat/model/service_request.h"
#include "feature/chat/model/speech_runs.h"
#include "feature/chat/model/translation_client.h"

#include <QDebug>

namespace {

QCoro::Task<std::optional<LangChat>> detectedLanguage(QPointer<AppScope> scope, QString text, CancelTokenPtr cancelToken)
{
    try {
        if (!scope)
            co_return std::nullopt;
        TranslationClient client(scope->network(), scope->settings().translateBaseUrl);
        const QString name = co_await client.detectedLanguageName(text, QStringLiteral("hr"), cancelToken);
        co_return speech_runs::languageOfName(name);
    } catch (const std::exception &failure) {
        qDebug().noquote() << "language detection failed, reading by script:" << failure.what();
    }
    co_return std::nullopt;
}

QCoro::Task<QList<WordLang>> builtInRuns(QPointer<AppScope> scope, CancelTokenPtr cancelToken, ChatModel message)
{
    if (!scope)
        co_return {};
    const QString interfaceLanguage = scope->langKey().localeName();
    bool detect = !scope->settings().translateBaseUrl.isEmpty() && mayReach(*scope, QUrl(scope->settings().translateBaseUrl));
    const QList<WordLang> split = speech_runs::splitIntoRuns(speech_runs::speakableText(message.content));
    QList<WordLang> runs = detect ? speech_runs::mergeRuns(split) : split;
    for (WordLang &run : runs) {
        std::optional<LangChat> lang;
        if (detect) {
            lang = co_await detectedLanguage(scope, run.text, cancelToken);
            // One failure is enough: offline, the other runs need not wait for theirs.
            detect = lang.has_value();
        }
        if (cancelToken && cancelToken->isCancelled())
            co_return {};
        run.lang = lang.value_or(built_in_voice::languageOfRunScript(run.text, interfaceLanguage));
    }
    co_return speech_runs::joinSameLanguage(runs);
}

} // namespace

bool ApiService::usesBuiltInVoice() const
{
    return m_scope
           && (m_scope->settings().speechGenToken.isEmpty() || m_scope->appStorg().getUserService().builtInVoice);
}

QCoro::Task<QList<WordLang>> ApiService::getRunsForBuiltInVoice(CancelTokenPtr cancelToken, ChatModel message)
{
    return builtInRuns(m_scope, std::move(cancelToken), std::move(message));
}
