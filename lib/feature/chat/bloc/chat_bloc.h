#pragma once
#include "chat_event.h"
#include "chat_state.h"
#include "data/model/single_library.h"
#include "feature/chat/model/api_service.h"
#include "feature/chat/model/thought_clock.h"
#include "feature/chat/model/voice_clock.h"
#include "openai/reasoning_splitter.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTemporaryDir>
#include <array>
#include <functional>
#include <optional>

#include "app_scope.h"

// The state machine of one chat: events in, states out. Handlers start in the order their events
// arrive and interleave where they wait; each one reads the latest state after every wait.
class LibraryRensko;

// A stored conversation taken up again: what it showed and what it sent, as they were.
struct ChatResume {
    bool isPrivate = false;
    bool isCustomLibrary = false;
    QString massageCustomLibrary;
    QString titleForChat;
    QList<ChatModelPtr> shown;
    QList<HistoryEntry> sent;
};

class ChatBloc : public QObject {
    Q_OBJECT
public:
    // Starts the chat: the library category, or the opening instruction of the assistant.
    ChatBloc(AppScope &scope, bool isPrivate, bool isCustomLibrary, QString massageCustomLibrary = {},
             QObject *parent = nullptr);
    // Continues a stored conversation: no opening instruction is sent, the next question goes with its
    // stored history.
    ChatBloc(AppScope &scope, ChatResume resume, QObject *parent = nullptr);
    ~ChatBloc() override;

    const ChatState &state() const { return m_state; }
    // Queues the event; its handler starts from the event loop, in the order events were added.
    void add(ChatEvent event);
    // Stops the answer in flight, stops and releases the audio player, cancels the current token;
    // later events are dropped and no state is published any more.
    void close();
    bool isClosed() const { return m_closed; }

    // Replaces the real-time clock of voice input (tests drive it by hand); the caller keeps it alive.
    void setVoiceClock(VoiceClock *clock) { m_voiceClock = clock; }
    // Replaces the clock that times a reasoning model's thinking; the caller keeps it alive.
    void setThoughtClock(ThoughtClock *clock) { m_thoughtClock = clock; }

    // Sends again the question that waited for Settings (see serviceSettingsWanted), if any.
    void resendHeldQuestion();

signals:
    // Every published state; a state equal to the current one is not published.
    void stateChanged(const ChatState &state);
    // The template form is to be closed.
    void formCloseRequested();
    // A question found no key and no server of the person's own (first run without a configuration):
    // it was held back, not sent, and Settings is to be opened.
    void serviceSettingsWanted();

private:
    // One question's request: its event, its token, the live text it writes and its subscription.
    struct AnswerRequest {
        SendMessageAndGetAnswers event;
        CancelTokenPtr token;
        TextNotifierPtr notifier;
        StreamSubscription subscription;
        bool closed = false; // the answer has been handed to DoneWriteFromStream
        std::optional<QString> finishReason; // the last one the server named
        ReasoningSplitter splitter;
        ThinkingNotifierPtr thinking;
        std::optional<qint64> firstTextAt; // when the first text of any kind came, on the thought clock
    };
    using RequestPtr = std::shared_ptr<AnswerRequest>;
    using Handler = std::function<QCoro::Task<>(ChatEvent)>;
    struct SetUpOnly {};
    ChatBloc(AppScope &scope, bool isPrivate, bool isCustomLibrary, QString massageCustomLibrary, QObject *parent,
             SetUpOnly);
    template <typename E> void on(QCoro::Task<> (ChatBloc::*handler)(E));
    QCoro::Task<> run(ChatEvent event);
    void emitState(const ChatState &next);
    void emitChanges(const ChatStateChanges &changes) { emitState(m_state.copyWith(changes)); }
    AppScope &scope() const { return *m_scope; }

    // Conversation
    QCoro::Task<> _onSendMassage(SendMassage event);
    QCoro::Task<> _onSendMessageAndGetAnswers(SendMessageAndGetAnswers event);
    QCoro::Task<> _onAddNewCancelToken(AddNewCancelToken event);
    QCoro::Task<> _onCancelProcessApi(CancelProcessApi event);
    QCoro::Task<> _onAddErrorMassage(AddErrorMassage event);
    QCoro::Task<> _onRestMassageError(RestMassageError event);
    QCoro::Task<> _onRetryAnswer(RetryAnswer event);
    // Completion
    QCoro::Task<> _onDoneWriteFromStream(DoneWriteFromStream event);
    QCoro::Task<> _onEndAddNewChatMassage(EndAddNewChatMassage event);
    QCoro::Task<> _onChangeIsTyping(ChangeIsTyping event);
    QCoro::Task<> _onChangeIsGetMassage(ChangeIsGetMassage event);
    QCoro::Task<> _onLaunchUrlText(LaunchUrlText event);
    // Private assistant
    QCoro::Task<> _onTapBookPrivate(TapBookPrivate event);
    QCoro::Task<> _onGenerateQuestionInPrivate(GenerateQuestionInPrivate event);
    // Voice input (chat_bloc_voice.cpp)
    QCoro::Task<> _onRecordAudio(RecordAudio event);
    QCoro::Task<> _onStopRecord(StopRecord event);
    QCoro::Task<> _onKillRecord(KillRecord event);
    QCoro::Task<> _onAddOffsetToStream(AddOffsetToStream event);
    QCoro::Task<> _onChangeTimeRecord(ChangeTimeRecord event);
    QCoro::Task<> _onRestVariableAfterRecordAudio(RestVariableAfterRecordAudio event);
    QCoro::Task<> _onSetVariableAfterFinishRecord(SetVariableAfterFinishRecord event);
    QCoro::Task<> _onCanceledAutoSend(CanceledAutoSend event);
    // Read-aloud (chat_bloc_read_aloud.cpp)
    QCoro::Task<> _onPlayAudioText(PlayAudioText event);
    QCoro::Task<> _onStopPlayAudio(StopPlayAudio event);

    // One recording from the press until its recorder is released (chat_bloc_voice.cpp).
    struct Recording;
    using RecordingPtr = std::shared_ptr<Recording>;
    void onRecordingTick(const RecordingPtr &recording);
    QCoro::Task<> endRecording(RecordingPtr recording, bool kill);
    void resetAudioRecord();
    QCoro::Task<> sendAfterDelay(int count);
    // Ends a recording still running when the chat closes.
    void releaseRecording();
    // Fetches the message's speech, keeps its address on the message and plays it.
    QCoro::Task<> speakTextReceive(ChatModelPtr model);
    // Cancels every read-aloud fetch; true when any was running.
    bool stopSpeechFetches(const QString &reason = {});
    QCoro::Task<> setAudioPlayer(QString address);
    // Built-in voice (chat_bloc_built_in_voice.cpp): speaks the message without a speech service, keeps
    // the recording's address on the message and holds the chat busy until the first sound.
    QCoro::Task<> speakWithBuiltInVoice(ChatModelPtr model);
    // Ends the read-aloud's hold on the chat; the chat is free once no fetch holds it.
    void releaseSpeechFetch(const CancelTokenPtr &token);
    // Ends the built-in voice's reading, its synthesis and its playback.
    void stopBuiltInReading();
    // Tells the user once, ever, that a language without a voice of its own is read with another.
    void noticeSubstituteVoice(LangChat lang);
    // The chat's folder for spoken answers, removed with the chat; empty when none can be made.
    QString speechFolder();
    // Library templates
    QCoro::Task<> _onOnTapCustomMenuLibrary(OnTapCustomMenuLibrary event);
    QCoro::Task<> _onDoneFillDialog(DoneFillDialog event);
    QCoro::Task<> _onCancelDialog(CancelDialog event);

    void onSmartChunk(const RequestPtr &request, const OpenAIStreamChatCompletionModel &chunk);
    // Hands one split of the answer's text to the live answer and the live thinking.
    void takeSplit(const RequestPtr &request, const ReasoningSplitter::Output &split);
    // The answer as it stands, its thinking with it.
    ChatModelPtr answerModel(const RequestPtr &request, std::optional<LangChat> lang = std::nullopt) const;
    void onSmartError(const RequestPtr &request, std::exception_ptr error);
    void onSmartEnd(const RequestPtr &request);
    void onPrivateChunk(const RequestPtr &request, const QString &piece);
    void failAnswer(const RequestPtr &request, std::exception_ptr error);
    void onPrivateError(const RequestPtr &request, std::exception_ptr error);
    void onPrivateEnd(const RequestPtr &request);
    // Names the language of the received text, then hands the answer over; endRequest adds G after it.
    QCoro::Task<> closeAnswer(RequestPtr request, bool endRequest);

    void addUserMessage(const QString &text);
    void addAndCheckData();
    void writeMassageCheck();

    QPointer<AppScope> m_scope;
    QPointer<LibraryRensko> m_libraryRensko;
    ApiService m_apiService;
    ChatState m_state;
    std::array<Handler, std::variant_size_v<ChatEvent>> m_handlers;
    RequestPtr m_request;
    bool m_closed = false;
    // A send has passed the busy check and waits for the quota read.
    bool m_sendWaiting = false;
    std::optional<SendMassage> m_heldForService;
    // The template whose form is open; its cmd titles the conversation the form starts.
    std::optional<SingleLibrary> m_formTemplate;
    RecordingPtr m_recording;
    QPointer<VoiceClock> m_voiceClock;
    QPointer<ThoughtClock> m_thoughtClock;
    // The tokens of the read-alouds fetching speech; the chat stays busy while any is. The stop mark
    // and close cancel them all.
    QList<CancelTokenPtr> m_speechFetches;
    // Cancelled by close: requests that run on after their answer or recording (the answer's language,
    // a transcription) end with the chat instead of holding a connection.
    CancelTokenPtr m_lifetime = makeCancelToken();
    // The built-in voice's reading in progress; stop-reading, a new read-aloud and close cancel it.
    CancelTokenPtr m_readingToken;
    int m_readings = 0;
    std::unique_ptr<QTemporaryDir> m_speechFolder;
};
