/*
 * Turns successive chat states into small changes for the history store, and stored conversations
 * back into messages the chat can continue. A recorded state is compared with the lists remembered
 * from the last one; the common prefix is kept and the rows after it are sent. The remembered
 * messages, their directions and the conversation's uid belong together, so starting or resuming a
 * conversation replaces them as a set before the next comparison. A message is converted once for
 * saving and once for loading, and the two conversions have to stay mirror images.
 */
#include "history_recorder.h"

#include "chat_bloc.h"
#include "data/history/history_store.h"
#include "data/history/history_text.h"

#include <QDateTime>
#include <QUuid>

namespace {

std::optional<int> directionOf(const ChatModel &model)
{
    return model.textDirection ? std::optional<int>(int(*model.textDirection)) : std::nullopt;
}

QString titleOf(const ChatState &state)
{
    // In library mode the chat's own title wins. Otherwise the first shown message with sender 0
    // names the conversation, and the title is empty while there is none.
    if (state.isCustomLibrary && !state.titleForChat.isEmpty())
        return HistoryText::title(state.titleForChat);
    for (const ChatModelPtr &model : state.shownMassages()) {
        if (model && model->sender == 0)
            return HistoryText::title(model->content);
    }
    return {};
}

std::optional<StoredFailure> storedFailure(const std::optional<AnswerFailure> &failure)
{
    if (!failure)
        return std::nullopt;
    return StoredFailure{failure->text, failure->question, failure->isSystem};
}

} // namespace

StoredMessage storedMessage(const ChatModel &model)
{
    // The values are matched to the fields of StoredMessage by position, so their order matters. A
    // missing language is stored as an empty name, which chatModelFrom reads back as no language.
    return {model.sender, model.content, model.lang ? langChatName(*model.lang) : QString(), directionOf(model),
            answerEndName(model.end), model.reasoning, model.thoughtMs, storedFailure(model.failure)};
}

ChatModelPtr chatModelFrom(const StoredMessage &message)
{
    auto model = makeChatModel(message.content, message.sender,
                               message.lang.isEmpty() ? std::nullopt : langChatFromName(message.lang));
    if (message.direction)
        model->textDirection = Qt::LayoutDirection(*message.direction);
    model->end = answerEndFromName(message.end);
    model->reasoning = message.reasoning;
    model->thoughtMs = message.thoughtMs;
    if (message.failure)
        model->failure = AnswerFailure{message.failure->text, message.failure->question, message.failure->isSystem};
    return model;
}

ChatResume chatResumeFrom(const StoredConversation &stored)
{
    ChatResume resume;
    resume.isPrivate = stored.assistant == HistoryAssistant::private_;
    resume.isCustomLibrary = !stored.libraryLabel.isEmpty();
    resume.massageCustomLibrary = stored.libraryLabel;
    // Only library conversations get their stored title back; for the others titleOf derives it
    // again from the messages.
    resume.titleForChat = resume.isCustomLibrary ? stored.title : QString();
    for (const StoredMessage &message : stored.shown)
        resume.shown.append(chatModelFrom(message));
    for (const StoredEntry &entry : stored.sent)
        resume.sent.append({entry.role, entry.content});
    return resume;
}

HistoryRecorder::HistoryRecorder(HistoryStore &store, QString language, QObject *parent)
    : QObject(parent), m_store(&store), m_language(std::move(language))
{
    startNew();
}

void HistoryRecorder::startNew()
{
    m_uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_started = false;
    m_shown.clear();
    m_directions.clear();
    m_sent.clear();
}

void HistoryRecorder::resume(const StoredConversation &stored, const ChatState &state)
{
    m_uid = stored.uid;
    // With the conversation marked as started and its title remembered, the next record() neither
    // waits for a question nor takes the title for a new template.
    m_started = true;
    m_titleForChat = state.titleForChat;
    m_shown = state.shownMassages();
    m_directions.clear();
    // Directions are kept index for index with m_shown, and the messages are dereferenced, so the
    // list must hold no null.
    for (const ChatModelPtr &model : m_shown)
        m_directions.append(directionOf(*model));
    m_sent = state.isPrivate ? state.massagesChatBootApi : state.massagesDorviApi;
}

void HistoryRecorder::record(const ChatState &state)
{
    if (!m_store)
        return;
    const QList<ChatModelPtr> &shown = state.shownMassages();
    const QList<HistoryEntry> &sent = state.isPrivate ? state.massagesChatBootApi : state.massagesDorviApi;
    // A template started in library mode empties both lists and begins another conversation.
    if (m_started && state.isCustomLibrary && state.titleForChat != m_titleForChat)
        startNew();
    // Remembered even when nothing is stored yet, so a template picked before the first question
    // is not mistaken for a change of template afterwards.
    m_titleForChat = state.titleForChat;
    if (!m_started) {
        // Until a user entry is sent, nothing is saved. Messages shown earlier are not lost:
        // m_shown is still empty, so they all go out with the first change.
        const bool asked = std::any_of(sent.begin(), sent.end(),
                                       [](const HistoryEntry &e) { return e.role == QLatin1String("user"); });
        if (!asked)
            return;
        m_started = true;
    }

    qsizetype shownKept = 0;
    // Messages are compared by identity. With a, b, c saved and a, b, d, e shown now, shownKept is
    // 2 and d and e are sent as new rows.
    while (shownKept < shown.size() && shownKept < m_shown.size() && shown[shownKept] == m_shown[shownKept])
        ++shownKept;
    qsizetype sentKept = 0;
    while (sentKept < sent.size() && sentKept < m_sent.size() && sent[sentKept] == m_sent[sentKept])
        ++sentKept;

    HistoryChange change;
    // A kept message is the same object as before, so a direction set on it later shows up only
    // against the copied value.
    for (qsizetype i = 0; i < shownKept; ++i) {
        const std::optional<int> now = directionOf(*shown[i]);
        if (now != m_directions[i]) {
            change.directions.append({int(i), now});
            m_directions[i] = now;
        }
    }
    // The old sizes count too: after a cut from five messages to three, all three match, yet the
    // two removed rows still have to be reported.
    const bool same = shownKept == shown.size() && shownKept == m_shown.size() && sentKept == sent.size()
        && sentKept == m_sent.size();
    if (same && change.directions.isEmpty())
        return;

    change.uid = m_uid;
    change.assistant = state.isPrivate ? HistoryAssistant::private_ : HistoryAssistant::smart;
    change.libraryLabel = state.isCustomLibrary ? state.massageCustomLibrary : QString();
    change.language = m_language;
    change.title = titleOf(state);
    change.at = QDateTime::currentMSecsSinceEpoch();
    change.shownKept = int(shownKept);
    for (qsizetype i = shownKept; i < shown.size(); ++i)
        change.shownAdded.append(storedMessage(*shown[i]));
    change.sentKept = int(sentKept);
    for (qsizetype i = sentKept; i < sent.size(); ++i)
        change.sentAdded.append({sent[i].role, sent[i].content});

    // Remembered without waiting for a result from the store, so the next comparison takes this
    // change as saved.
    m_shown = shown;
    // Cut to the kept prefix first, then extended, so the directions end up as long as m_shown.
    m_directions.resize(shownKept);
    for (qsizetype i = shownKept; i < shown.size(); ++i)
        m_directions.append(directionOf(*shown[i]));
    m_sent = sent;
    m_store->save(std::move(change));
}
