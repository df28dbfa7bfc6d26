/*
 * Wires one chat together: the table of event handlers, the opening or restored conversation, and
 * the gate through which states are published. An event goes from add through Qt's event queue to
 * run, which picks the handler by the event's variant index; the handler publishes its result
 * through emitState. Both public constructors delegate to a private set-up constructor, so the
 * table is filled before the first event is queued. Once close has set m_closed, waiting events
 * are dropped and emitState does nothing.
 */
#include "chat_bloc.h"

#include "app_scope.h"
#include "data/helper/libraries.h"
#include "feature/chat/model/chat_instructions.h"
#include "openai/request_log.h"
#include "platform/plugin_registry.h"

#include <QDebug>

template <typename E> void ChatBloc::on(QCoro::Task<> (ChatBloc::*handler)(E))
{
    // A default-constructed E is made just to learn its position, so event types must be
    // constructible without arguments. If E is third in ChatEvent, the index is 2 and the handler
    // lands in m_handlers[2], where run looks for it.
    const std::size_t index = ChatEvent(std::in_place_type<E>).index();
    Q_ASSERT_X(!m_handlers[index], "ChatBloc::on", "one handler per event type");
    // This lambda is no coroutine itself: it moves the event into the handler's by-value
    // parameter, which lives in the coroutine's frame across its waits.
    m_handlers[index] = [this, handler](ChatEvent event) { return (this->*handler)(std::get<E>(std::move(event))); };
}

ChatBloc::ChatBloc(AppScope &scope, bool isPrivate, bool isCustomLibrary, QString massageCustomLibrary, QObject *parent,
                   SetUpOnly)
    : QObject(parent), m_scope(&scope), m_libraryRensko(&scope.libraryRensko()), m_apiService(scope)
{
    m_state.textController = new TextEditingController(QString(), this);
    m_state.scrollController = new ScrollController(this);
    m_state.focusNode = new FocusNode(this);
    m_state.audioPlayer = scope.plugins().find<AudioPlayer>();
    m_state.isPrivate = isPrivate;
    m_state.cancelToken = makeCancelToken();
    m_state.lastMassageReceive = std::make_shared<TextNotifier>();
    m_state.lastReasoningReceive = std::make_shared<ThinkingNotifier>();
    m_state.isCustomLibrary = isCustomLibrary;
    m_state.massageCustomLibrary = std::move(massageCustomLibrary);
    m_state.recordOffsetStream = new PositionStream(this);
    m_state.cancelIconKey = new ComponentKey(this);
    m_state.recordButtonKey = new ComponentKey(this);
    m_voiceClock = new VoiceClock(this);
    m_thoughtClock = new ThoughtClock(this);

    // The event type is deduced from the handler's parameter. An event type without a line in this
    // list is silently ignored by run.
    on(&ChatBloc::_onSendMassage);
    on(&ChatBloc::_onStopRecord);
    on(&ChatBloc::_onKillRecord);
    on(&ChatBloc::_onRecordAudio);
    on(&ChatBloc::_onPlayAudioText);
    on(&ChatBloc::_onStopPlayAudio);
    on(&ChatBloc::_onCancelProcessApi);
    on(&ChatBloc::_onCanceledAutoSend);
    on(&ChatBloc::_onAddErrorMassage);
    on(&ChatBloc::_onLaunchUrlText);
    on(&ChatBloc::_onChangeIsTyping);
    on(&ChatBloc::_onChangeTimeRecord);
    on(&ChatBloc::_onChangeIsGetMassage);
    on(&ChatBloc::_onSetVariableAfterFinishRecord);
    on(&ChatBloc::_onRestVariableAfterRecordAudio);
    on(&ChatBloc::_onDoneWriteFromStream);
    on(&ChatBloc::_onEndAddNewChatMassage);
    on(&ChatBloc::_onOnTapCustomMenuLibrary);
    on(&ChatBloc::_onCancelDialog);
    on(&ChatBloc::_onDoneFillDialog);
    on(&ChatBloc::_onAddOffsetToStream);
    on(&ChatBloc::_onAddNewCancelToken);
    on(&ChatBloc::_onRestMassageError);
    on(&ChatBloc::_onRetryAnswer);
    on(&ChatBloc::_onTapBookPrivate);
    on(&ChatBloc::_onSendMessageAndGetAnswers);
    on(&ChatBloc::_onGenerateQuestionInPrivate);
}

ChatBloc::ChatBloc(AppScope &scope, bool isPrivate, bool isCustomLibrary, QString massageCustomLibrary, QObject *parent)
    : ChatBloc(scope, isPrivate, isCustomLibrary, std::move(massageCustomLibrary), parent, SetUpOnly{})
{
    const QString code = scope.langKey().localeName();
    if (isCustomLibrary) {
        // The parameter was moved away in the delegation above, so the text is read back from the
        // state.
        add(OnTapCustomMenuLibrary{0, RoutesLibrary{m_state.massageCustomLibrary, true}});
    } else if (isPrivate) {
        const QString instruction = ChatInstructions::privateOpening(code);
        qCDebug(requestLog).noquote() << "first text :" << instruction;
        // As a system message the instruction enters the history that is sent, but addUserMessage
        // is skipped, so it isn't shown as a question.
        add(SendMassage{.content = instruction, .isSystem = true});
    } else {
        add(SendMassage{.content = ChatInstructions::smartOpening(code), .isSystem = true});
    }
}

ChatBloc::ChatBloc(AppScope &scope, ChatResume resume, QObject *parent)
    : ChatBloc(scope, resume.isPrivate, resume.isCustomLibrary, resume.massageCustomLibrary, parent, SetUpOnly{})
{
    // Written straight into m_state without a signal, as nobody can be connected during
    // construction. The pair of lists must match isPrivate, because the send step picks its
    // history by the same flag.
    if (resume.isPrivate) {
        m_state.massagesChatBoot = resume.shown;
        m_state.massagesChatBootApi = resume.sent;
    } else {
        m_state.massagesDorvi = resume.shown;
        m_state.massagesDorviApi = resume.sent;
    }
    m_state.titleForChat = resume.titleForChat;
    // The library's menu opens as it would for a new conversation of that library.
    if (resume.isCustomLibrary)
        add(OnTapCustomMenuLibrary{0, RoutesLibrary{m_state.massageCustomLibrary, true}});
}

ChatBloc::~ChatBloc()
{
    close();
}

void ChatBloc::add(ChatEvent event)
{
    if (m_closed)
        return;
    // With this as context, Qt discards the call if the chat is destroyed first. Queuing also
    // keeps a handler from starting inside the code that adds its event.
    QMetaObject::invokeMethod(
        this,
        [this, event = std::move(event)]() mutable {
            // Checked again because the chat may have closed while the event waited in the queue.
            if (!m_closed)
                run(std::move(event));
        },
        Qt::QueuedConnection);
}

// Handlers are started and left running; a failure is logged here and publishes nothing.
QCoro::Task<> ChatBloc::run(ChatEvent event)
{
    const Handler &handler = m_handlers[event.index()];
    if (!handler)
        co_return;
    try {
        co_await handler(std::move(event));
    } catch (const std::exception &error) {
        // The chat may have been deleted during the wait, so these branches must not touch
        // members.
        qDebug().noquote() << "chat: a handler failed:" << error.what();
    } catch (...) {
        qDebug().noquote() << "chat: a handler failed";
    }
}

void ChatBloc::emitState(const ChatState &next)
{
    if (m_closed || next == m_state)
        return;
    // Stored before the signal, so a slot that calls state() sees the new state.
    m_state = next;
    emit stateChanged(m_state);
}

void ChatBloc::close()
{
    if (m_closed)
        return;
    if (m_request)
        m_request->subscription.cancel();
    releaseRecording();
    if (m_state.audioPlayer) {
        m_state.audioPlayer->stop();
        m_state.audioPlayer->release();
    }
    // Set before the tokens are cancelled: a cancel can finish a waiting fetch at once, and
    // whatever that fetch then publishes or adds must be dropped.
    m_closed = true;
    if (m_state.cancelToken)
        m_state.cancelToken->cancel();
    stopSpeechFetches();
    // A reading that has made its first sound has left m_speechFetches, so the call above no
    // longer reaches it.
    stopBuiltInReading();
    m_lifetime->cancel();
}
