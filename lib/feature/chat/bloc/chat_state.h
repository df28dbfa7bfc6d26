#pragma once
#include "config/enum/show_dialog_intro_page.h"
#include "openai/cancel_token.h"
#include "core/text_notifier.h"
#include "core/thinking_notifier.h"
#include "data/model/match_prompt.h"
#include "data/model/route.h"
#include "feature/chat/model/chat_model.h"
#include "feature/chat/model/component_key.h"
#include "feature/chat/model/focus_node.h"
#include "feature/chat/model/history_entry.h"
#include "feature/chat/model/position_stream.h"
#include "feature/chat/model/scroll_controller.h"
#include "feature/chat/model/text_editing_controller.h"
#include "platform/audio_player.h"

#include <QList>
#include <QMap>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <optional>

struct ChatStateChanges;

// One published state of a chat. Fields the state holder creates (controllers, keys, the position
// stream, the audio player) are the same objects in every state of one holder.
struct ChatState {
    bool isTyping = false;
    bool isGetMassage = false;
    QPointer<TextEditingController> textController;
    QPointer<ScrollController> scrollController;
    QPointer<FocusNode> focusNode;
    QPointer<AudioPlayer> audioPlayer;
    bool isRecordAudio = false;
    bool kill = false;
    bool stop = false;
    bool isPrivate = false;
    bool isTypingFromStream = false;
    QString timeRecord = QStringLiteral("0:00");
    bool canceledAutoSend = false;
    CancelTokenPtr cancelToken;
    QList<HistoryEntry> massagesChatBootApi;
    QList<ChatModelPtr> massagesChatBoot;
    QList<HistoryEntry> massagesDorviApi;
    QList<ChatModelPtr> massagesDorvi;
    QString errorMassageInToast;
    TextNotifierPtr lastMassageReceive;
    ThinkingNotifierPtr lastReasoningReceive; // the thinking of the answer being written
    bool isCustomLibrary = false;
    QString massageCustomLibrary;
    int indexSelectedHorizontal = 0;
    QMap<int, QList<RoutesLibrary>> elementsInMenu;
    QList<RoutesLibrary> path;
    DialogsInIntroPage showDialog = DialogsInIntroPage::init;
    QList<MatchPrompt> matchesPrompt;
    QString prompt;
    QString endPointPath;
    QString titleForChat;
    QPointer<PositionStream> recordOffsetStream;
    bool isInCancelAudio = false;
    QPointer<ComponentKey> cancelIconKey;
    QPointer<ComponentKey> recordButtonKey;
    QPointF offsetCancelIconRecord;
    bool isPrepareAudio = false;

    // Absent values keep the old ones, except the one-shot kill, stop, errorMassageInToast and
    // showDialog, which fall back to false, false, "" and init.
    ChatState copyWith(const ChatStateChanges &changes) const;

    // Everything but the text, scroll and focus controllers and the audio player; messages, tokens,
    // notifiers, keys and the stream by identity, lists and maps by content.
    bool operator==(const ChatState &other) const;
    // The conversation on screen: the private assistant's or the smart assistant's.
    const QList<ChatModelPtr> &shownMassages() const { return isPrivate ? massagesChatBoot : massagesDorvi; }
};

// The values copyWith may change, in the order of the state's fields.
struct ChatStateChanges {
    std::optional<bool> isTyping = std::nullopt;
    std::optional<bool> isGetMassage = std::nullopt;
    std::optional<bool> isRecordAudio = std::nullopt;
    std::optional<bool> kill = std::nullopt;
    std::optional<bool> stop = std::nullopt;
    std::optional<bool> isTypingFromStream = std::nullopt;
    std::optional<QString> timeRecord = std::nullopt;
    std::optional<bool> canceledAutoSend = std::nullopt;
    std::optional<CancelTokenPtr> cancelToken = std::nullopt;
    std::optional<QList<HistoryEntry>> massagesChatBootApi = std::nullopt;
    std::optional<QList<ChatModelPtr>> massagesChatBoot = std::nullopt;
    std::optional<QList<HistoryEntry>> massagesDorviApi = std::nullopt;
    std::optional<QList<ChatModelPtr>> massagesDorvi = std::nullopt;
    std::optional<QString> errorMassageInToast = std::nullopt;
    std::optional<TextNotifierPtr> lastMassageReceive = std::nullopt;
    std::optional<ThinkingNotifierPtr> lastReasoningReceive = std::nullopt;
    std::optional<bool> isCustomLibrary = std::nullopt;
    std::optional<int> indexSelectedHorizontal = std::nullopt;
    std::optional<QMap<int, QList<RoutesLibrary>>> elementsInMenu = std::nullopt;
    std::optional<QList<RoutesLibrary>> path = std::nullopt;
    std::optional<DialogsInIntroPage> showDialog = std::nullopt;
    std::optional<QList<MatchPrompt>> matchesPrompt = std::nullopt;
    std::optional<QString> prompt = std::nullopt;
    std::optional<QString> endPointPath = std::nullopt;
    std::optional<QString> titleForChat = std::nullopt;
    std::optional<bool> isInCancelAudio = std::nullopt;
    std::optional<QPointF> offsetCancelIconRecord = std::nullopt;
    std::optional<bool> isPrepareAudio = std::nullopt;
};
