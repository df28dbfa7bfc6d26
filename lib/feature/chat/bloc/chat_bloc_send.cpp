// The road of a question: the send step, the request, the listeners of the answer.
#include "chat_bloc.h"

#include "app_scope.h"
#include "chat_history.h"
#include "config/app_controller/storg/app_storg.h"
#include "core/text_error.h"
#include "data/local_storg/share_preferences.h"
#include "feature/chat/model/chat_instructions.h"
#include "feature/chat/model/failure_table.h"
#include "feature/settings/model/effective_service.h"
#include "openai/openai_exceptions.h"
#include "openai/request_log.h"
#include "platform/plugin_registry.h"
#include "platform/standard_directories.h"

#include <QDebug>
#include <QFile>
#include <QSaveFile>
#include <QTimer>

namespace {

// Compared with >=, so a stored count of 40000 still lets a question through and 40001 refuses it.
constexpr qint64 dailyWordLimit = 40001;

QString historyForLog(const QList<HistoryEntry> &history)
{
    QStringList lines;
    for (const HistoryEntry &entry : history)
        lines << QStringLiteral("{role: %1, content: %2}").arg(entry.role, entry.content);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

QCoro::Task<> ChatBloc::_onSendMassage(SendMassage event)
{
    if (!event.isForced && (m_state.isTyping || m_state.isTypingFromStream || m_sendWaiting))
        co_return;
    QPointer<ChatBloc> self(this);
    // Until isTyping is published, this flag keeps a second send out.
    const bool holdsTheChat = !event.isForced;
    if (holdsTheChat)
        m_sendWaiting = true;
    const std::optional<qint64> words = co_await scope().sharePreferences().getNumberOfWord();
    if (!self)
        co_return;
    // The stored keys are read the first time a question needs them, not before the home screen.
    co_await scope().appStorg().loadApiKey();
    if (!self)
        co_return;
    if (holdsTheChat)
        m_sendWaiting = false;
    if (m_closed)
        co_return;

    const AppLocalizations &texts = scope().langKey();
    if (words.value_or(0) >= dailyWordLimit) {
        emitChanges({.errorMassageInToast = texts.dailyQuestionLimitReached()});
        co_return;
    }
    const QString boxText = m_state.textController ? m_state.textController->text() : QString();
    const bool empty = event.content ? event.content->isEmpty() : boxText.trimmed().isEmpty();
    if (empty) {
        emitChanges({.errorMassageInToast = texts.pleaseEnterQuestion()});
        co_return;
    }
    const QString question = event.content.value_or(boxText);
    if (!m_state.isPrivate && EffectiveService::of(scope()).wantsSetup(scope().settings())) {
        m_heldForService = event;
        emit serviceSettingsWanted();
        co_return;
    }

    emitChanges({.isTyping = true});
    if (!event.isForced && !event.isRepeat && !event.isHidden && !event.isSystem
        && (!m_state.isCustomLibrary || !m_state.massagesDorvi.isEmpty()))
        addUserMessage(question);
    if (m_state.textController)
        m_state.textController->clear();
    // A repeat carries the question as it was sent, instruction and all.
    const QString instruction = m_state.isPrivate && !event.isRepeat ? ChatInstructions::answerLanguage(texts.localeName())
                                                                     : QString();
    add(SendMessageAndGetAnswers{instruction + question, event.isFromRecord, event.isRepeat, event.isForced,
                                 event.isSystem, event.isHidden, question});

    QTimer::singleShot(200, this, [this] { add(ChangeIsTyping{false}); });
    if (!event.isRepeat) {
        QTimer::singleShot(2000, this, [this] {
            if (m_state.scrollController)
                m_state.scrollController->jumpToEnd();
        });
    }
}

void ChatBloc::resendHeldQuestion()
{
    // The exchange empties the holder before the event is posted, so a second call sends nothing.
    // If a service is still wanted, the send step simply holds the question again.
    if (m_heldForService && !m_closed)
        add(*std::exchange(m_heldForService, std::nullopt));
}

void ChatBloc::addUserMessage(const QString &text)
{
    QList<HistoryEntry> history = m_state.isPrivate ? m_state.massagesChatBootApi : m_state.massagesDorviApi;
    // Must be read before the append, after which the history is no longer empty. A first question
    // "Hi" gives two entries, system and then user "Hi"; a later one adds just its user entry.
    const bool wasEmpty = history.isEmpty();
    history.append({QStringLiteral("user"), text});
    if (wasEmpty)
        history.prepend({QStringLiteral("system"), ChatInstructions::fallbackSystemEntry()});
    QList<ChatModelPtr> shown = m_state.shownMassages();
    shown.append(makeChatModel(text, 0));
    if (m_state.isPrivate)
        emitChanges({.massagesChatBootApi = history, .massagesChatBoot = shown});
    else
        emitChanges({.massagesDorviApi = history, .massagesDorvi = shown});
    QTimer::singleShot(200, this, [this] {
        if (m_state.scrollController && m_state.scrollController->hasClients())
            m_state.scrollController->animateToEnd(1000);
    });
}

QCoro::Task<> ChatBloc::_onSendMessageAndGetAnswers(SendMessageAndGetAnswers event)
{
    auto request = std::make_shared<AnswerRequest>();
    request->event = event;

    QList<HistoryEntry> history = m_state.isPrivate ? m_state.massagesChatBootApi : m_state.massagesDorviApi;
    if (!m_state.isCustomLibrary) {
        // The question shown by the send step comes back below in the form it is sent.
        while (!history.isEmpty() && history.last().role == QLatin1String("user"))
            history.removeLast();
    }
    // A repeat follows a history cut after an empty answer, which no longer holds the question.
    if (event.isSystem) {
        history.append({QStringLiteral("system"), event.content});
    } else {
        if (m_state.isCustomLibrary && m_state.massagesDorvi.isEmpty() && !event.isRepeat)
            history.append({QStringLiteral("system"), event.content});
        history.append({QStringLiteral("user"), event.content});
    }
    if (m_state.isPrivate)
        emitChanges({.massagesChatBootApi = history});
    else
        emitChanges({.massagesDorviApi = history});

    request->token = makeCancelToken();
    emitChanges({.cancelToken = request->token});
    qCDebug(requestLog).noquote() << "chat history sent:\n" << historyForLog(history);

    if (m_request)
        m_request->subscription.cancel();
    m_request = request;
    request->notifier = std::make_shared<TextNotifier>();
    request->thinking = std::make_shared<ThinkingNotifier>();
    ChatStateChanges opened{.lastMassageReceive = request->notifier, .lastReasoningReceive = request->thinking};
    if (!event.isForced || m_state.isPrivate)
        opened.isTypingFromStream = true;

    QPointer<ChatBloc> self(this);
    if (!m_state.isPrivate) {
        try {
            auto stream = m_apiService.sendMessage(request->token, history);
            emitChanges(opened);
            request->subscription = stream.listen({
                [self, request](const OpenAIStreamChatCompletionModel &chunk) {
                    if (self)
                        self->onSmartChunk(request, chunk);
                },
                [self, request](std::exception_ptr error) {
                    if (self)
                        self->onSmartError(request, error);
                },
                [self, request] {
                    if (self)
                        self->onSmartEnd(request);
                },
            });
        } catch (const std::exception &error) {
            qDebug().noquote() << "chat: the answer could not be opened:" << error.what();
        }
    } else {
        qCDebug(requestLog).noquote() << "from chatBoot" << historyForLog(history);
        auto stream = m_apiService.sendMessageChatBoot(request->token, history);
        emitChanges(opened);
        request->subscription = stream.listen({
            [self, request](const QString &piece) {
                if (self)
                    self->onPrivateChunk(request, piece);
            },
            [self, request](std::exception_ptr error) {
                if (self)
                    self->onPrivateError(request, error);
            },
            [self, request] {
                if (self)
                    self->onPrivateEnd(request);
            },
        });
    }
    co_return;
}

// A chunk is read by what it carries, not by its place: a role only names the speaker (some servers
// repeat it in every chunk, or send it with the first words), text is text in any chunk, the finishing
// one too, and a finish reason ends nothing by itself, as proxies put one on every chunk. The answer
// ends at "[DONE]" or at the end of the body; the last finish reason named tells how it ended.
void ChatBloc::onSmartChunk(const RequestPtr &request, const OpenAIStreamChatCompletionModel &chunk)
{
    if (request->closed || request->token->isCancelled())
        return;
    if (!request->event.isRepeat && m_state.scrollController)
        m_state.scrollController->jumpToEnd();
    // Usage-only chunks come with no choices; only the first choice is asked for.
    for (const OpenAIStreamChatCompletionChoiceModel &choice : chunk.choices) {
        if (choice.index != 0)
            continue;
        // A server that names the thinking in both fields means the same text by them.
        const std::optional<QString> &thought = choice.delta.reasoningContent ? choice.delta.reasoningContent
                                                                              : choice.delta.reasoning;
        if (thought && !thought->isEmpty())
            takeSplit(request, request->splitter.feedReasoning(*thought));
        if (choice.delta.content && !choice.delta.content->isEmpty())
            takeSplit(request, request->splitter.feedContent(*choice.delta.content));
        if (choice.finishReason)
            request->finishReason = choice.finishReason;
    }
}

// The thinking is timed from its first text to the answer's first words.
void ChatBloc::takeSplit(const RequestPtr &request, const ReasoningSplitter::Output &split)
{
    const bool anyText = split.answerWasReasoning || !split.reasoning.isEmpty() || !split.answer.isEmpty();
    if (!anyText)
        return;
    const qint64 now = m_thoughtClock ? m_thoughtClock->nowMs() : 0;
    if (!request->firstTextAt)
        request->firstTextAt = now;
    ThinkingNotifier &thinking = *request->thinking;
    if (split.answerWasReasoning) {
        thinking.append(request->notifier->value());
        request->notifier->setValue(QString());
    }
    if (!split.reasoning.isEmpty())
        thinking.append(split.reasoning);
    if (split.answer.isEmpty())
        return;
    if (!thinking.value().isEmpty() && !thinking.thoughtMs())
        thinking.setThoughtMs(now - *request->firstTextAt);
    request->notifier->append(split.answer);
}

ChatModelPtr ChatBloc::answerModel(const RequestPtr &request, std::optional<LangChat> lang) const
{
    ChatModelPtr model = makeChatModel(m_state.lastMassageReceive->value(), 1, lang);
    if (!request->thinking)
        return model;
    model->reasoning = request->thinking->value().trimmed();
    if (model->reasoning.isEmpty())
        return model;
    // Thinking cut off before any answer lasted until now.
    model->thoughtMs = request->thinking->thoughtMs();
    if (!model->thoughtMs && request->firstTextAt && m_thoughtClock)
        model->thoughtMs = m_thoughtClock->nowMs() - *request->firstTextAt;
    return model;
}

void ChatBloc::onSmartEnd(const RequestPtr &request)
{
    if (request->closed || request->token->isCancelled())
        return;
    takeSplit(request, request->splitter.finish());
    if (!request->finishReason)
        qDebug().noquote() << "chat: the answer ended without a finish reason";
    closeAnswer(request, false);
}

void ChatBloc::onSmartError(const RequestPtr &request, std::exception_ptr error)
{
    request->subscription.cancel();
    if (request->closed || (m_state.cancelToken && m_state.cancelToken->isCancelled()))
        return;
    failAnswer(request, error);
    if (!m_state.isCustomLibrary) {
        addAndCheckData();
        writeMassageCheck();
    }
}

// A failure is told in the toast and stays under the question with a Retry; it is never an empty
// answer, so nothing is cut and nothing is asked again by itself.
void ChatBloc::failAnswer(const RequestPtr &request, std::exception_ptr error)
{
    const FailureTable table(scope().langKey());
    // The services hand on failures already told; anything else is told here.
    QString told;
    try {
        std::rethrow_exception(error);
    } catch (const TextError &e) {
        qDebug().noquote() << "chat: the answer failed:" << e.text();
        told = e.text();
    } catch (...) {
        told = table.told(error, "chat: the answer failed:");
    }
    const QString received = m_state.lastMassageReceive->value();
    request->closed = true;
    add(AddErrorMassage{told});
    ChatModelPtr model = answerModel(request);
    model->failure = AnswerFailure{received.isEmpty() ? told : table.interrupted(told), request->event.asked,
                                   request->event.isSystem};
    add(DoneWriteFromStream{model, std::nullopt});
}

void ChatBloc::onPrivateChunk(const RequestPtr &request, const QString &piece)
{
    // Pieces that still arrive after a stop are dropped, so the text stays as it was when the stop
    // closed the answer.
    if (request->token->isCancelled())
        return;
    if (!request->event.isRepeat && m_state.scrollController)
        m_state.scrollController->jumpToEnd();
    m_state.lastMassageReceive->append(piece);
}

void ChatBloc::onPrivateError(const RequestPtr &request, std::exception_ptr error)
{
    request->subscription.cancel();
    if (request->closed)
        return;
    if (m_state.cancelToken && m_state.cancelToken->isCancelled()) {
        request->closed = true;
        add(AddErrorMassage{scope().langKey().processCanceled()});
        add(DoneWriteFromStream{answerModel(request), std::nullopt});
        addAndCheckData();
        return;
    }
    failAnswer(request, error);
    addAndCheckData();
}

void ChatBloc::onPrivateEnd(const RequestPtr &request)
{
    request->subscription.cancel();
    qDebug().noquote() << "from done is cancel process" << request->token->isCancelled();
    if (request->closed)
        return;
    // The language lookup in closeAnswer runs on m_lifetime, so cancelling the request's token
    // does not end it.
    request->token->cancel();
    closeAnswer(request, true);
}

QCoro::Task<> ChatBloc::closeAnswer(RequestPtr request, bool endRequest)
{
    QPointer<ChatBloc> self(this);
    const QString text = m_state.lastMassageReceive->value();
    std::optional<LangChat> lang;
    try {
        lang = co_await m_apiService.getLangCode(m_lifetime, text);
    } catch (const std::exception &error) {
        // The answer is complete all the same: it closes without a language.
        qDebug().noquote() << "chat: the language of the answer is unknown:" << error.what();
    }
    if (!self || m_closed || request->closed)
        co_return;
    request->closed = true;
    const ChatModelPtr answer = answerModel(request, lang);
    answer->end = answerEndOf(request->finishReason);
    add(DoneWriteFromStream{answer, std::nullopt});
    if (endRequest)
        addAndCheckData();
}

void ChatBloc::addAndCheckData()
{
    // The event carries no models and no entries, so the lists keep their content and what remains
    // is the scroll to the end.
    add(EndAddNewChatMassage{});
}

// Keeps the history of the last failed answer for diagnosis, beside the app's own data.
void ChatBloc::writeMassageCheck()
{
    const auto *directories = scope().plugins().find<StandardDirectories>();
    if (!directories)
        return;
    // QSaveFile writes to a temporary file and puts it in place at commit, so a failure midway
    // leaves the previous file intact.
    QSaveFile file(directories->applicationSupport() + QStringLiteral("/test_prompt.txt"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qDebug().noquote() << "chat: the diagnostic file could not be written:" << file.errorString();
        return;
    }
    // Restricted to the owner before any line of the conversation is written.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    for (const HistoryEntry &entry : std::as_const(m_state.massagesDorviApi))
        file.write(QStringLiteral("{role: %1, content: %2}\n").arg(entry.role, entry.content).toUtf8());
    if (!file.commit())
        qDebug().noquote() << "chat: the diagnostic file could not be written:" << file.errorString();
}

QCoro::Task<> ChatBloc::_onAddNewCancelToken(AddNewCancelToken event)
{
    emitChanges({.cancelToken = event.cancelToken});
    co_return;
}

QCoro::Task<> ChatBloc::_onCancelProcessApi(CancelProcessApi)
{
    const QString canceled = scope().langKey().processCanceled();
    if (m_state.cancelToken)
        m_state.cancelToken->cancel(canceled);
    if (stopSpeechFetches(canceled))
        emitChanges({.isTyping = false});
    // Only an answer still open is closed by the stop; without one the history has nothing to lose.
    if (m_request && !m_request->closed) {
        m_request->closed = true;
        add(DoneWriteFromStream{answerModel(m_request), canceled});
    }
    co_return;
}

QCoro::Task<> ChatBloc::_onAddErrorMassage(AddErrorMassage event)
{
    emitChanges({.errorMassageInToast = event.message});
    co_return;
}

QCoro::Task<> ChatBloc::_onRestMassageError(RestMassageError)
{
    emitChanges({.errorMassageInToast = QString()});
    co_return;
}

QCoro::Task<> ChatBloc::_onRetryAnswer(RetryAnswer event)
{
    if (!event.failed || !event.failed->failure || m_state.isTyping || m_state.isTypingFromStream || m_sendWaiting)
        co_return;
    QList<ChatModelPtr> shown = m_state.shownMassages();
    const qsizetype at = shown.indexOf(event.failed);
    if (at < 0)
        co_return;
    const AnswerFailure failure = *event.failed->failure;
    // What came before the failure stays as text; the error line goes.
    if (event.failed->content.isEmpty()) {
        shown.removeAt(at);
    } else {
        auto kept = std::make_shared<ChatModel>(*event.failed);
        kept->failure.reset();
        shown[at] = kept;
    }
    if (m_state.isPrivate)
        emitChanges({.massagesChatBoot = shown});
    else
        emitChanges({.massagesDorvi = shown});
    add(SendMassage{.content = failure.question, .isSystem = failure.isSystem, .isHidden = true});
}
