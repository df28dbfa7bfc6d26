// Read-aloud: the speech request, its dialogue markup and the language of each run.
// A fetch may outlive the chat that started it until its token is cancelled: after its first wait it
// reads only what it took along (the app scope, guarded), never the service object.
#include "api_service.h"

#include "failure_table.h"
#include "app_scope.h"
#include "core/text_error.h"
#include "feature/chat/model/service_request.h"
#include "feature/chat/model/speech_runs.h"
#include "feature/chat/model/translation_client.h"
#include "openai/request_limits.h"
#include "openai/service_request_builder.h"

#include <QDebug>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

namespace {

// A null token means the work cannot be cancelled. The failure has the same kind that
// awaitServiceReply throws, so FailureTable::told() turns both into processCanceled.
void throwIfCancelled(const CancelTokenPtr &token)
{
    if (token && token->isCancelled())
        throw ServiceFailure(ServiceFailure::Kind::cancelled, QStringLiteral("Request Cancelled"));
}

// Gives a language even when detection fails: any std::exception, a cancelled request included,
// ends in the fallback name. A caller that must stop on cancel therefore has to ask the token
// itself. The parameters are taken by value because they must last across the wait.
QCoro::Task<LangChat> detectRunLanguage(QPointer<AppScope> scope, QString text, CancelTokenPtr cancelToken)
{
    QString name;
    try {
        if (!scope)
            throw TextError(QStringLiteral("the chat has no scope"));
        TranslationClient client(scope->network(), scope->settings().translateBaseUrl);
        name = co_await client.detectedLanguageName(text, QStringLiteral("hr"), cancelToken);
    } catch (const std::exception &failure) {
        qDebug().noquote() << "language detection failed:" << failure.what();
        name = QStringLiteral("twi");
    }
    co_return speech_runs::languageOfName(name);
}

QCoro::Task<QString> markupFor(QPointer<AppScope> scope, QList<WordLang> runs, CancelTokenPtr cancelToken)
{
    QList<WordLang> merged = speech_runs::mergeRuns(runs);
    // The runs are detected one after another. Holding a reference across the wait is sound
    // because the list lives in this coroutine's own frame.
    for (WordLang &run : merged) {
        run.lang = co_await detectRunLanguage(scope, run.text, cancelToken);
        // A cancel during detection ends the read-aloud instead of reading with guessed voices.
        throwIfCancelled(cancelToken);
    }
    // Joining comes after the loop because the loop overwrites each run's lang; joined earlier, it
    // would compare the languages the runs came in with.
    co_return speech_runs::dialogMarkup(speech_runs::joinSameLanguage(merged));
}

QCoro::Task<QString> speechAddress(QPointer<AppScope> scope, CancelTokenPtr cancelToken, ChatModel message)
{
    // Thrown outside the try, so the caller gets these very words; inside it, told() would replace
    // them with somethingWentWrong.
    if (!scope)
        throw TextError(QStringLiteral("the chat has no scope"));
    const FailureTable texts(scope->langKey());
    // A copy, since the token and email are read after the wait, when the scope may be gone.
    const AppSettings settings = scope->settings();
    const QUrl url = serviceUrl(settings.speechGenBaseUrl, QStringLiteral("/index.php?r=api/text"));
    if (!mayReach(*scope, url))
        throw TextError(texts.noInternetConnection);
    try {
        const QString text = speech_runs::speakableText(message.content);
        const QString markup = co_await markupFor(scope, speech_runs::splitIntoRuns(text), cancelToken);
        // Covers a text that yields no runs, where the loop in markupFor never looks at the token.
        throwIfCancelled(cancelToken);
        // The scope can disappear while languages are detected, and network() is called on it
        // below.
        if (!scope)
            throw std::runtime_error("the chat has no scope");

        QNetworkRequest request = serviceRequest(url, {}, "the speech service address is not an http(s) address");
        auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        form->append(formField(QStringLiteral("token"), settings.speechGenToken));
        form->append(formField(QStringLiteral("email"), settings.speechGenEmail));
        form->append(formField(QStringLiteral("voice"), speech_runs::voiceFor(message.lang)));
        form->append(formField(QStringLiteral("text"), markup));
        form->append(formField(QStringLiteral("format"), QStringLiteral("mp3")));
        QNetworkReply *sent = scope->network().post(request, form);
        // The form has to stay alive while it is being uploaded. As a child of the reply it goes
        // when awaitServiceReply deletes that reply.
        form->setParent(sent);
        const RequestLimits &limits = RequestLimits::current();
        const ServiceReply reply = co_await awaitServiceReply(
            sent, cancelToken, {limits.slowReplyWithinMs, limits.speechAnswerBytes, QStringLiteral("speech answer")});
        // awaitServiceReply hands back statuses such as 404 or 500 as ordinary replies; without
        // this check their body would be read as a speech answer.
        throwIfErrorStatus(reply);
        co_return speech_runs::speechFileAddress(reply.body);
    } catch (const std::exception &failure) {
        // A cancel becomes processCanceled here, and a timeout or lost connection
        // noInternetConnection, as answerBegan is left false.
        throw TextError(texts.told(failure, "error in speech "));
    }
}

} // namespace

LangChat ApiService::getLang(const QString &word)
{
    return speech_runs::languageOfScript(word);
}

QCoro::Task<LangChat> ApiService::detectLanguage(QString text, CancelTokenPtr cancelToken)
{
    // Not a coroutine itself: m_scope is copied into the task during the call, so nothing reads
    // the service object afterwards.
    return detectRunLanguage(m_scope, std::move(text), std::move(cancelToken));
}

QCoro::Task<QString> ApiService::getMassageSend(QList<WordLang> runs, CancelTokenPtr cancelToken)
{
    return markupFor(m_scope, std::move(runs), std::move(cancelToken));
}

QCoro::Task<QString> ApiService::getAudioForText(CancelTokenPtr cancelToken, ChatModel message)
{
    return speechAddress(m_scope, std::move(cancelToken), std::move(message));
}
