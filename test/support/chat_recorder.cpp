/*
 * Keeps a copy of each state a ChatBloc publishes and turns neighbouring pairs into text. Index 0
 * holds the state at construction and publication n sits at index n, which is why count() is one
 * less than the list's size. A test can take count() before a step and pass it as `from` to see
 * only what came later. Expected tables are compared with these strings, so the order of the
 * fields, the separators and the spelling are all part of the contract.
 */
#include "chat_recorder.h"

ChatRecorder::ChatRecorder(ChatBloc &bloc)
{
    // Without the starting state the first publication would have nothing to be compared with.
    m_states.append(bloc.state());
    connect(&bloc, &ChatBloc::stateChanged, this, [this](const ChatState &state) { m_states.append(state); });
}

QString ChatRecorder::shortText(const QString &text)
{
    // A text of 24 characters stays whole; one of 25 keeps its first 24 and gets "…" in place of
    // the last.
    return text.size() > 24 ? text.left(24) + QStringLiteral("…") : text;
}

// Two entries give "[user:Hi, assistant:Hello]", and an empty list gives "[]".
QString ChatRecorder::history(const QList<HistoryEntry> &entries)
{
    QStringList parts;
    for (const HistoryEntry &entry : entries)
        parts << entry.role + QLatin1Char(':') + shortText(entry.content);
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QString ChatRecorder::messages(const QList<ChatModelPtr> &models)
{
    QStringList parts;
    for (const ChatModelPtr &model : models) {
        // A model with sender 0 and content "Hi" gives "0:Hi"; a set language adds its name in
        // parentheses.
        QString part = QString::number(model->sender) + QLatin1Char(':') + shortText(model->content);
        if (model->lang)
            part += QLatin1Char('(') + langChatName(*model->lang) + QLatin1Char(')');
        parts << part;
    }
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// Compares the two states field by field in a fixed order and writes the new value of each field
// that differs. Fields changed together share one line, such as "isTyping=true; stop=false". Two
// states that differ in none of these fields give an empty string. A field added to ChatState
// stays invisible to the tests until it gets its own comparison here.
QString ChatRecorder::describe(const ChatState &a, const ChatState &b)
{
    QStringList out;
    const auto flag = [&out](const char *name, bool before, bool after) {
        if (before != after)
            out << QLatin1String(name) + QLatin1Char('=') + (after ? QStringLiteral("true") : QStringLiteral("false"));
    };
    flag("isTyping", a.isTyping, b.isTyping);
    flag("isGetMassage", a.isGetMassage, b.isGetMassage);
    flag("isRecordAudio", a.isRecordAudio, b.isRecordAudio);
    flag("kill", a.kill, b.kill);
    flag("stop", a.stop, b.stop);
    flag("isTypingFromStream", a.isTypingFromStream, b.isTypingFromStream);
    if (a.timeRecord != b.timeRecord)
        out << QStringLiteral("timeRecord=") + b.timeRecord;
    flag("canceledAutoSend", a.canceledAutoSend, b.canceledAutoSend);
    // The token has no readable value, so any change of it is written as "new".
    if (a.cancelToken != b.cancelToken)
        out << QStringLiteral("cancelToken=new");
    if (a.massagesChatBootApi != b.massagesChatBootApi)
        out << QStringLiteral("massagesChatBootApi=") + history(b.massagesChatBootApi);
    if (a.massagesChatBoot != b.massagesChatBoot)
        out << QStringLiteral("massagesChatBoot=") + messages(b.massagesChatBoot);
    if (a.massagesDorviApi != b.massagesDorviApi)
        out << QStringLiteral("massagesDorviApi=") + history(b.massagesDorviApi);
    if (a.massagesDorvi != b.massagesDorvi)
        out << QStringLiteral("massagesDorvi=") + messages(b.massagesDorvi);
    if (a.errorMassageInToast != b.errorMassageInToast)
        out << QStringLiteral("toast=") + b.errorMassageInToast;
    if (a.lastMassageReceive != b.lastMassageReceive)
        out << QStringLiteral("lastMassageReceive=new");
    flag("isCustomLibrary", a.isCustomLibrary, b.isCustomLibrary);
    if (a.indexSelectedHorizontal != b.indexSelectedHorizontal)
        out << QStringLiteral("indexSelectedHorizontal=") + QString::number(b.indexSelectedHorizontal);
    // Each level is written as its key and its names, with "/" after a folder:
    // "elementsInMenu={0:[Docs/,Intro]}".
    if (a.elementsInMenu != b.elementsInMenu) {
        QStringList levels;
        for (auto it = b.elementsInMenu.cbegin(); it != b.elementsInMenu.cend(); ++it) {
            QStringList names;
            for (const RoutesLibrary &route : it.value())
                names << route.name + (route.isFolder ? QStringLiteral("/") : QString());
            levels << QString::number(it.key()) + QStringLiteral(":[") + names.join(QLatin1Char(',')) + QLatin1Char(']');
        }
        out << QStringLiteral("elementsInMenu={") + levels.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    if (a.path != b.path) {
        QStringList names;
        for (const RoutesLibrary &route : b.path)
            names << route.name;
        out << QStringLiteral("path=[") + names.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    // Any value other than showDialog is written as "init".
    if (a.showDialog != b.showDialog)
        out << (b.showDialog == DialogsInIntroPage::showDialog ? QStringLiteral("showDialog=showDialog")
                                                                : QStringLiteral("showDialog=init"));
    // A language drop-down is marked, so a text field and such a field give
    // "matchesPrompt=[Topic|Language(lang)]".
    if (a.matchesPrompt != b.matchesPrompt) {
        QStringList fields;
        for (const MatchPrompt &match : b.matchesPrompt)
            fields << match.text + (match.type == TypeWidgetDialogIntroPage::dropDownLang ? QStringLiteral("(lang)") : QString());
        out << QStringLiteral("matchesPrompt=[") + fields.join(QLatin1Char('|')) + QLatin1Char(']');
    }
    // The whole prompt is compared but only its start is printed, so a change after the 24th
    // character still gives an entry, though the printed text looks the same as before.
    if (a.prompt != b.prompt)
        out << QStringLiteral("prompt=") + shortText(b.prompt);
    if (a.endPointPath != b.endPointPath)
        out << QStringLiteral("endPointPath=") + b.endPointPath;
    if (a.titleForChat != b.titleForChat)
        out << QStringLiteral("titleForChat=") + b.titleForChat;
    flag("isInCancelAudio", a.isInCancelAudio, b.isInCancelAudio);
    if (a.offsetCancelIconRecord != b.offsetCancelIconRecord)
        out << QStringLiteral("offsetCancelIconRecord=(%1,%2)").arg(b.offsetCancelIconRecord.x()).arg(b.offsetCancelIconRecord.y());
    flag("isPrepareAudio", a.isPrepareAudio, b.isPrepareAudio);
    return out.join(QStringLiteral("; "));
}

QStringList ChatRecorder::changes(int from, bool withTypingOff) const
{
    QStringList out;
    // With 5 states and from = 2 the pairs (2,3) and (3,4) are described, giving two lines. `from`
    // must not be negative, since the first pair reads index `from`; a value at or past count()
    // gives an empty list.
    for (qsizetype i = from + 1; i < m_states.size(); ++i) {
        const QString line = describe(m_states.at(i - 1), m_states.at(i));
        // Only a line that is exactly this is left out. When isTyping is cleared together with
        // another field, the line stays, because it belongs to the scenario.
        if (!withTypingOff && line == QLatin1String("isTyping=false"))
            continue;
        out << line;
    }
    return out;
}

bool ChatRecorder::typingCleared(int from) const
{
    for (qsizetype i = from + 1; i < m_states.size(); ++i) {
        // Looks for the same line that changes() leaves out, so a test can compare its table
        // without the timer's publication and still check that it came.
        if (describe(m_states.at(i - 1), m_states.at(i)) == QLatin1String("isTyping=false"))
            return true;
    }
    return false;
}
