#pragma once
#include "openai/cancel_token.h"
#include "data/model/route.h"
#include "feature/chat/model/chat_model.h"
#include "feature/chat/model/history_entry.h"
#include "feature/chat/model/text_editing_controller.h"

#include <QList>
#include <QPointF>
#include <QString>
#include <memory>
#include <optional>
#include <variant>

// Everything that can happen to a chat. The screen and the engine's own steps add these to ChatBloc;
// each kind has one handler. The screen's place in the tree is not carried: the state holder already
// holds its scope, and it asks the screen to close the template form through a signal.

// A question. No content: take the text of the input box.
struct SendMassage {
    std::optional<QString> content;
    bool isFromRecord = false;
    bool isRepeat = false;   // re-asked after an empty answer: not shown, no scrolling
    bool isForced = false;   // passes the busy check
    bool isSystem = false;   // goes into the history as a "system" entry, not shown
    bool isHidden = false;   // sent as a question, not shown
};

// The question as actually sent; added by the send step only.
struct SendMessageAndGetAnswers {
    QString content;
    bool isFromRecord = false;
    bool isRepeat = false;
    bool isForced = false;
    bool isSystem = false;
    bool isHidden = false;
    QString asked; // the question as the person asked it, for a retry
};

// The Retry of a failed turn: its error line goes, and its question is asked again.
struct RetryAnswer {
    ChatModelPtr failed;
};

struct AddNewCancelToken {
    CancelTokenPtr cancelToken;
};

struct CancelProcessApi {};

struct AddErrorMassage {
    QString message;
};

struct RestMassageError {};

struct DoneWriteFromStream {
    ChatModelPtr model;
    std::optional<QString> message;
};

struct EndAddNewChatMassage {
    QList<ChatModelPtr> models;
    QList<HistoryEntry> entries;
};

struct ChangeIsTyping {
    bool value = false;
};

struct ChangeIsGetMassage {
    bool value = false;
};

struct LaunchUrlText {
    QString url;
};

struct TapBookPrivate {};

struct GenerateQuestionInPrivate {};

struct RecordAudio {
    bool focusInput = false;
};

struct StopRecord {};

struct KillRecord {};

struct AddOffsetToStream {
    QPointF offset;
};

// "0:" followed by the seconds in two digits.
struct ChangeTimeRecord {
    QString time;
};

struct RestVariableAfterRecordAudio {
    bool value = true;
};

struct SetVariableAfterFinishRecord {
    CancelTokenPtr cancelToken;
};

struct CanceledAutoSend {};

struct PlayAudioText {
    int index = 0;
    ChatModelPtr model;
};

struct StopPlayAudio {};

struct OnTapCustomMenuLibrary {
    int level = 0;
    RoutesLibrary item;
};

// The form's value holders, one per field in field order; shared so they outlive the form.
struct DoneFillDialog {
    QList<std::shared_ptr<TextEditingController>> controllers;
};

struct CancelDialog {};

using ChatEvent = std::variant<SendMassage, SendMessageAndGetAnswers, RetryAnswer, AddNewCancelToken,
                               CancelProcessApi, AddErrorMassage, RestMassageError, DoneWriteFromStream,
                               EndAddNewChatMassage, ChangeIsTyping, ChangeIsGetMassage, LaunchUrlText,
                               TapBookPrivate, GenerateQuestionInPrivate, RecordAudio, StopRecord, KillRecord,
                               AddOffsetToStream, ChangeTimeRecord, RestVariableAfterRecordAudio,
                               SetVariableAfterFinishRecord, CanceledAutoSend, PlayAudioText, StopPlayAudio,
                               OnTapCustomMenuLibrary, DoneFillDialog, CancelDialog>;
