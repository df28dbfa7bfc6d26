/*
 * Derives the next chat state from the current one and a set of optional changes, and compares two
 * states field by field. Most absent changes leave the old value in place, while a few fields fall
 * back to a default and so last for one copy. The state copied from is not altered; the result
 * exists only in the returned object. A new field that can change needs a line in both functions.
 */
#include "chat_state.h"

namespace {
// Presence decides, not the value: a given false or empty string still overwrites the field.
template <typename T> void keep(T &field, const std::optional<T> &value)
{
    if (value)
        field = *value;
}
} // namespace

ChatState ChatState::copyWith(const ChatStateChanges &c) const
{
    ChatState next = *this;
    keep(next.isTyping, c.isTyping);
    keep(next.isGetMassage, c.isGetMassage);
    keep(next.isRecordAudio, c.isRecordAudio);
    // One-shot: a stop set in this copy is false again in the next one unless those changes repeat
    // it.
    next.kill = c.kill.value_or(false);
    next.stop = c.stop.value_or(false);
    keep(next.isTypingFromStream, c.isTypingFromStream);
    keep(next.timeRecord, c.timeRecord);
    keep(next.canceledAutoSend, c.canceledAutoSend);
    // A null pointer counts as no change, so a token can be replaced this way but not cleared.
    if (c.cancelToken && *c.cancelToken)
        next.cancelToken = *c.cancelToken;
    keep(next.massagesChatBootApi, c.massagesChatBootApi);
    keep(next.massagesChatBoot, c.massagesChatBoot);
    keep(next.massagesDorviApi, c.massagesDorviApi);
    keep(next.massagesDorvi, c.massagesDorvi);
    // Also one-shot, so a later change does not carry the same error along.
    next.errorMassageInToast = c.errorMassageInToast.value_or(QString());
    if (c.lastMassageReceive && *c.lastMassageReceive)
        next.lastMassageReceive = *c.lastMassageReceive;
    if (c.lastReasoningReceive && *c.lastReasoningReceive)
        next.lastReasoningReceive = *c.lastReasoningReceive;
    keep(next.isCustomLibrary, c.isCustomLibrary);
    keep(next.indexSelectedHorizontal, c.indexSelectedHorizontal);
    keep(next.elementsInMenu, c.elementsInMenu);
    keep(next.path, c.path);
    // Falls back to init, so a dialog request does not survive into the next copy.
    next.showDialog = c.showDialog.value_or(DialogsInIntroPage::init);
    keep(next.matchesPrompt, c.matchesPrompt);
    keep(next.prompt, c.prompt);
    keep(next.endPointPath, c.endPointPath);
    keep(next.titleForChat, c.titleForChat);
    keep(next.isInCancelAudio, c.isInCancelAudio);
    keep(next.offsetCancelIconRecord, c.offsetCancelIconRecord);
    keep(next.isPrepareAudio, c.isPrepareAudio);
    return next;
}

// Also covers fields that copyWith() merely carries over, such as isPrivate and
// recordOffsetStream. textController, focusNode and audioPlayer are not compared, so a difference
// in those alone leaves two states equal.
bool ChatState::operator==(const ChatState &o) const
{
    return isTyping == o.isTyping && isGetMassage == o.isGetMassage && isRecordAudio == o.isRecordAudio
        && kill == o.kill && stop == o.stop && isPrivate == o.isPrivate && isTypingFromStream == o.isTypingFromStream
        && timeRecord == o.timeRecord && canceledAutoSend == o.canceledAutoSend && cancelToken == o.cancelToken
        && massagesChatBootApi == o.massagesChatBootApi && massagesChatBoot == o.massagesChatBoot
        && massagesDorviApi == o.massagesDorviApi && massagesDorvi == o.massagesDorvi
        && errorMassageInToast == o.errorMassageInToast && lastMassageReceive == o.lastMassageReceive
        && lastReasoningReceive == o.lastReasoningReceive
        && isCustomLibrary == o.isCustomLibrary && massageCustomLibrary == o.massageCustomLibrary
        && indexSelectedHorizontal == o.indexSelectedHorizontal && elementsInMenu == o.elementsInMenu
        && path == o.path && showDialog == o.showDialog && matchesPrompt == o.matchesPrompt && prompt == o.prompt
        && endPointPath == o.endPointPath && titleForChat == o.titleForChat
        && recordOffsetStream == o.recordOffsetStream && isInCancelAudio == o.isInCancelAudio
        && cancelIconKey == o.cancelIconKey && recordButtonKey == o.recordButtonKey
        && offsetCancelIconRecord == o.offsetCancelIconRecord && isPrepareAudio == o.isPrepareAudio;
}
