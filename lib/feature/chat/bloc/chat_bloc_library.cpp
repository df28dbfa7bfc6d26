// The library menu and the template form: opening folders, starting a template, composing its fields.
#include "chat_bloc.h"

#include "core/text_error.h"
#include "data/helper/libraries.h"
#include "data/helper/prompt_fields.h"

#include <QCoroTimer>
#include <QDebug>

namespace {

// Keeps the order of the entries, because the result is used as a path from the outermost folder
// inwards.
QStringList namesOf(const QList<RoutesLibrary> &entries)
{
    QStringList names;
    names.reserve(entries.size());
    for (const RoutesLibrary &entry : entries)
        names << entry.name;
    return names;
}

} // namespace

// Handles a tap on an entry of the library menu. A folder opens its content one level deeper; a
// template is either sent at once, when it has no fields, or shown as a form that
// _onDoneFillDialog completes.
QCoro::Task<> ChatBloc::_onOnTapCustomMenuLibrary(OnTapCustomMenuLibrary event)
{
    if (!m_libraryRensko)
        co_return;
    const int level = std::max(0, event.level);
    // The path is cut at the tapped level. With path Root, A, B and a tap on folder C at level 1,
    // opened is Root, the new path is Root, C, the content goes under menu key 2 and the selected
    // index becomes 3.
    const QList<RoutesLibrary> opened = m_state.path.mid(0, level);

    if (event.item.isFolder) {
        if (level == 0) {
            const QList<RoutesLibrary> entries = m_libraryRensko->getCustomRoot({event.item.name});
            // The path starts with the library's own name from the state, not with the tapped
            // folder. Later taps build their lookups on this first entry.
            emitChanges({.indexSelectedHorizontal = 2,
                         .elementsInMenu = QMap<int, QList<RoutesLibrary>>{{1, entries}},
                         .path = QList<RoutesLibrary>{RoutesLibrary{m_state.massageCustomLibrary, true}}});
            co_return;
        }
        const QList<RoutesLibrary> entries = m_libraryRensko->getCustomRoot(namesOf(opened) << event.item.name);
        // Levels up to the tapped one stay; deeper ones close.
        QMap<int, QList<RoutesLibrary>> menu;
        for (int k = 1; k <= level; ++k)
            menu.insert(k, m_state.elementsInMenu.value(k));
        menu.insert(level + 1, entries);
        emitChanges({.indexSelectedHorizontal = level + 2, .elementsInMenu = menu, .path = opened + QList{event.item}});
        co_return;
    }

    SingleLibrary found;
    try {
        QStringList itemPath = namesOf(opened) << event.item.name;
        found = m_libraryRensko->getItemFormPath(itemPath);
    } catch (const TextError &error) {
        qDebug().noquote() << "chat: library template not found:" << error.text();
        co_return;
    }
    const QList<MatchPrompt> fields = findPromptFields(found.prompt);

    // Without fields the template opens a fresh chat. The lists are emptied and isCustomLibrary is
    // set before the send is posted, because the send step reads both to decide that this first
    // prompt is not shown as a user message.
    if (fields.isEmpty()) {
        m_formTemplate.reset();
        emitChanges({.massagesDorviApi = QList<HistoryEntry>{}, .massagesDorvi = QList<ChatModelPtr>{},
                     .isCustomLibrary = true, .showDialog = DialogsInIntroPage::init,
                     .matchesPrompt = QList<MatchPrompt>{}, .prompt = QString(), .endPointPath = QString(),
                     .titleForChat = found.cmd});
        add(SendMassage{.content = found.prompt});
        add(StopPlayAudio{});
        co_return;
    }

    QPointer<ChatBloc> self(this);
    if (m_state.showDialog == DialogsInIntroPage::showDialog) {
        // The screen opens the form on a change to showDialog: pass through init first.
        emitChanges({.showDialog = DialogsInIntroPage::init, .matchesPrompt = QList<MatchPrompt>{},
                     .prompt = QString(), .endPointPath = QString()});
        // The chat may be destroyed or closed during the pause; self is tested first because
        // m_closed is itself a member.
        co_await QCoro::sleepFor(std::chrono::milliseconds(100));
        if (!self || m_closed)
            co_return;
    }
    // Kept until the form is filled or cancelled, since the title of the chat is taken from its
    // cmd.
    m_formTemplate = found;
    emitChanges({.showDialog = DialogsInIntroPage::showDialog, .matchesPrompt = fields, .prompt = found.prompt,
                 .endPointPath = event.item.name});
}

QCoro::Task<> ChatBloc::_onDoneFillDialog(DoneFillDialog event)
{
    QString composed = m_state.prompt;
    const QList<std::shared_ptr<TextEditingController>> holders = event.controllers;
    qsizetype next = 0;
    // Fields and controllers are matched by position, and replace fills all places where a marker
    // occurs. For "Paint a #thing# in #colour#" with the fields thing and colour and the texts
    // "boat" and "red", the result is "Paint a boat in red". A field without a controller becomes
    // empty text.
    for (const MatchPrompt &field : std::as_const(m_state.matchesPrompt)) {
        const auto &holder = next < holders.size() ? holders.at(next++) : nullptr;
        composed.replace(QLatin1Char('#') + field.text + QLatin1Char('#'), holder ? holder->text() : QString());
    }
    emit formCloseRequested();
    // The title has to be read before the template is reset on the next line.
    const QString title = m_formTemplate ? m_formTemplate->cmd : QString();
    m_formTemplate.reset();

    // A running answer is stopped first, and the pause lets its closing events pass. Otherwise the
    // old answer could be added to the lists emptied below, and the send step would refuse the new
    // question as long as the chat is busy.
    if (m_state.isTyping || m_state.isTypingFromStream) {
        QPointer<ChatBloc> self(this);
        add(CancelProcessApi{});
        co_await QCoro::sleepFor(std::chrono::milliseconds(500));
        if (!self || m_closed)
            co_return;
    }
    emitChanges({.massagesDorviApi = QList<HistoryEntry>{}, .massagesDorvi = QList<ChatModelPtr>{},
                 .errorMassageInToast = QString(), .isCustomLibrary = true, .showDialog = DialogsInIntroPage::init,
                 .matchesPrompt = QList<MatchPrompt>{}, .prompt = QString(), .endPointPath = QString(),
                 .titleForChat = title});
    add(StopPlayAudio{});
    add(SendMassage{.content = composed});
}

QCoro::Task<> ChatBloc::_onCancelDialog(CancelDialog)
{
    // Forgets the template and the form's fields but, unlike a filled form, leaves the messages
    // and the history as they are.
    m_formTemplate.reset();
    emitChanges({.errorMassageInToast = QString(), .showDialog = DialogsInIntroPage::init,
                 .matchesPrompt = QList<MatchPrompt>{}, .prompt = QString(), .endPointPath = QString()});
    emit formCloseRequested();
    co_return;
}
