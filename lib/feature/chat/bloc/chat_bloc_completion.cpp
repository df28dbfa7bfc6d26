// Closing an answer: the shown list, the history, the day's word count, the empty answer.
#include "chat_bloc.h"

#include "app_scope.h"
#include "chat_history.h"
#include "data/local_storg/share_preferences.h"
#include "platform/plugin_registry.h"
#include "platform/url_launcher.h"

#include <QDebug>
#include <QTimer>
#include <QUrl>

namespace {

// The two additions run one after the other, so the second reads what the first stored.
QCoro::Task<> addToDayCounter(QPointer<SharePreferencesClass> preferences, int words)
{
    // The caller does not await this task, so a storage failure has to end here.
    try {
        if (!preferences)
            co_return;
        co_await preferences->saveNumberOfWord(words);
        // The preferences may have been destroyed while the first number was being stored.
        if (!preferences)
            co_return;
        co_await preferences->saveNumberOfMassage(words);
    } catch (const std::exception &error) {
        qDebug().noquote() << "chat: the day's word count could not be stored:" << error.what();
    }
}

} // namespace

QCoro::Task<> ChatBloc::_onDoneWriteFromStream(DoneWriteFromStream event)
{
    if (m_state.focusNode)
        m_state.focusNode->requestFocus();
    const QString content = event.model ? event.model->content : QString();
    const QString toast = event.message.value_or(QString());
    const bool isPrivate = m_state.isPrivate;
    const QList<HistoryEntry> history = isPrivate ? m_state.massagesChatBootApi : m_state.massagesDorviApi;

    // A failed turn is shown with its error line, and what came before the failure joins the history.
    // Thinking with no answer after it is shown too, and asked nothing again: the same question would
    // think the same way. Only the answer's own text is sent back and counted.
    const bool failed = event.model && event.model->failure;
    const bool thought = event.model && !event.model->reasoning.isEmpty();
    if (!content.isEmpty() || failed || thought) {
        if (!content.isEmpty())
            addToDayCounter(&scope().sharePreferences(), ChatHistory::countWords(content));
        QList<ChatModelPtr> shown = m_state.shownMassages();
        shown.append(event.model);
        QList<HistoryEntry> next = history;
        if (!content.isEmpty())
            next.append({QStringLiteral("assistant"), content});
        ChatStateChanges changes{.isTypingFromStream = false, .errorMassageInToast = toast,
                                 .lastMassageReceive = std::make_shared<TextNotifier>(),
                                 .lastReasoningReceive = std::make_shared<ThinkingNotifier>()};
        if (isPrivate) {
            changes.massagesChatBootApi = next;
            changes.massagesChatBoot = shown;
        } else {
            changes.massagesDorviApi = next;
            changes.massagesDorvi = shown;
        }
        emitChanges(changes);
        QTimer::singleShot(100, this, [this] {
            if (m_state.scrollController && m_state.scrollController->hasClients())
                m_state.scrollController->jumpToEnd();
        });
        co_return;
    }

    ChatStateChanges changes{.isTypingFromStream = false, .errorMassageInToast = toast,
                             .lastMassageReceive = std::make_shared<TextNotifier>(),
                                 .lastReasoningReceive = std::make_shared<ThinkingNotifier>()};
    if (isPrivate)
        changes.massagesChatBootApi = ChatHistory::keepAfterEmptyAnswer(history);
    else
        changes.massagesDorviApi = ChatHistory::keepAfterEmptyAnswer(history);
    emitChanges(changes);
    // The question goes again after the cut history. An empty answer to a question that was itself
    // asked again is not asked a third time: a server that keeps answering nothing would otherwise be
    // asked for ever.
    const bool answeredARepeat = m_request && m_request->event.isRepeat;
    if (m_state.cancelToken && !m_state.cancelToken->isCancelled() && !history.isEmpty() && !answeredARepeat)
        add(SendMassage{.content = history.last().content, .isRepeat = true});
}

QCoro::Task<> ChatBloc::_onEndAddNewChatMassage(EndAddNewChatMassage event)
{
    // The private chat takes over just the models; the entries are read in the other branch.
    if (m_state.isPrivate) {
        emitChanges({.massagesChatBoot = m_state.massagesChatBoot + event.models});
    } else {
        emitChanges({.massagesDorviApi = m_state.massagesDorviApi + event.entries,
                     .massagesDorvi = m_state.massagesDorvi + event.models});
    }
    QTimer::singleShot(200, this, [this] {
        if (m_state.scrollController && m_state.scrollController->hasClients())
            m_state.scrollController->animateToEnd(1000);
    });
    co_return;
}

// The value carried by the event is not read: handling it ends the typing mark in any case. The
// send step posts it 200 ms after a question.
QCoro::Task<> ChatBloc::_onChangeIsTyping(ChangeIsTyping)
{
    emitChanges({.isTyping = false});
    co_return;
}

QCoro::Task<> ChatBloc::_onChangeIsGetMassage(ChangeIsGetMassage)
{
    emitChanges({.isGetMassage = false});
    co_return;
}

// Links in answers come from outside: only web and mail addresses are handed to the system.
QCoro::Task<> ChatBloc::_onLaunchUrlText(LaunchUrlText event)
{
    // Strict parsing makes a malformed address invalid, where the tolerant default would try to
    // repair it.
    const QUrl url(event.url, QUrl::StrictMode);
    // An address without a scheme, such as notes/page, counts as relative and stops here, so the
    // scheme test below has something to compare.
    if (!url.isValid() || url.isRelative()) {
        qDebug().noquote() << "chat: a link that is not an address was not opened";
        co_return;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("mailto")) {
        qDebug().noquote() << "chat: a link of scheme" << scheme << "was not opened";
        co_return;
    }
    if (auto *launcher = scope().plugins().find<UrlLauncher>())
        launcher->launch(url);
}
