/*
 * Shows a conversation as a column of rows, with widgets bound just to the entries in view. A
 * state change updates the history entries and the live answer, then asks for a frame; the frame
 * settles width, live height and scroll range, carries out a waiting jump, and lays out the rows.
 * Layout measures entries near the view, places widgets, then drops old laid-out texts. Scrolling
 * enters at the layout step directly. Positions come from running sums of entry heights, so
 * whoever changes a height must rebuild the sums from that entry on. Widgets hold plain pointers
 * to documents, so a row must be rebound or unbound whenever its document goes.
 */
#include "massage_list.h"

#include "app_scope.h"
#include "chat_events.h"
#include "massage_text_view.h"
#include "single_massage_view.h"

#include <QEasingCurve>
#include <QEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSet>
#include <QVariantAnimation>
#include <algorithm>

MassageList::MassageList(ChatEvents &chat, AppScope &scope, QWidget *parent)
    : QAbstractScrollArea(parent), m_chat(chat), m_scope(scope)
{
    setObjectName(QStringLiteral("massageList"));
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_TranslucentBackground);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A bar that came and went would change the viewport's width, and a new width turns every
    // height back into a guess.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    verticalScrollBar()->setObjectName(QStringLiteral("massageScrollBar"));
    verticalScrollBar()->setSingleStep(30);
    verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { background: #121212; width: 14px; margin: 0; }"
        "QScrollBar::groove:vertical { background: #212121; border-radius: 7px; margin: 2px 3px; }"
        "QScrollBar::handle:vertical { background: #212121; border: 1px solid #4a4a4a; border-radius: 6px;"
        " min-height: 36px; margin: 1px; }"
        "QScrollBar::handle:vertical:hover, QScrollBar::handle:vertical:pressed { background: #3a3a3a; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
    m_frame.setSingleShot(true);
    m_frame.setInterval(frameMs);
    connect(&m_frame, &QTimer::timeout, this, &MassageList::frame);
}

MassageList::~MassageList()
{
    // The controller is held through a QPointer, so this is null when the controller was destroyed
    // first.
    if (m_controller)
        m_controller->detach();
    // The handlers use members that are destroyed before QObject's own destructor would drop the
    // connections.
    for (const QMetaObject::Connection &c : std::as_const(m_liveConnections))
        disconnect(c);
}

void MassageList::setState(const ChatState &state)
{
    // The first controller is kept for as long as it exists; one that comes with a later state is
    // ignored until then.
    if (!m_controller && state.scrollController) {
        m_controller = state.scrollController;
        m_controller->attach();
        // A running animation would go on moving the bar after the jump, so it stops first. The
        // jump itself waits for the frame, where the range is already up to date.
        connect(m_controller, &ScrollController::jumpToEndRequested, this, [this] {
            if (m_animation)
                m_animation->stop();
            m_jumpPending = true;
            schedule();
        });
        connect(m_controller, &ScrollController::animateToEndRequested, this, &MassageList::animateToEnd);
    }
    // Row heights depend on the mode, so the entries already held are estimated again before the
    // new list is compared with them.
    if (state.isPrivate != m_isPrivate) {
        m_isPrivate = state.isPrivate;
        estimateAll();
    }
    const QList<ChatModelPtr> &list = state.shownMassages();
    const bool streaming = state.isTypingFromStream;
    const bool changed = list.size() != m_entries.size() || streaming != bool(m_liveDocument)
                         || (streaming && state.lastMassageReceive != m_notifier);
    if (changed) {
        // History goes first: it may take over the live document of a finished answer, which
        // syncLive would otherwise destroy. The thinking is set before syncLive, which connects to
        // it and hands it to the live row.
        syncHistory(list);
        m_thinking = streaming ? state.lastReasoningReceive : nullptr;
        syncLive(state.lastMassageReceive, streaming);
        schedule();
    } else {
        // Entries are redrawn with every state.
        for (ChatMassageItem *row : std::as_const(m_visible))
            row->update();
    }
}

void MassageList::syncHistory(const QList<ChatModelPtr> &list)
{
    const QScrollBar *bar = verticalScrollBar();
    // Read before the entries change. A list that fits its view has value and maximum both 0, so
    // it counts as being at its end too.
    const bool atEnd = bar->value() >= bar->maximum();
    // The engine appends to a copy of its list or replaces it: the entries in common are kept.
    qsizetype common = 0;
    const qsizetype shared = std::min(list.size(), m_entries.size());
    const Entry *entries = m_entries.constData();
    const ChatModelPtr *models = list.constData();
    // Models are compared by address, not by content. With A, B, C held and A, B, D coming in,
    // common is 2: C gives up its row and document, and D is appended.
    while (common < shared && entries[common].model.get() == models[common].get())
        ++common;
    for (qsizetype i = common; i < m_entries.size(); ++i) {
        if (ChatMassageItem *row = m_visible.take(int(i))) {
            row->hide();
            row->unbind();
            m_spareRows.append(row);
        }
        // Documents are keyed by the model's address. One left behind could be found by a later
        // model at the same address, which would then show the old text. The row was unbound
        // above, so it no longer points to the document.
        m_documents.erase(m_entries[i].model.get());
    }
    m_entries.resize(common);
    for (qsizetype i = common; i < list.size(); ++i) {
        const ChatModelPtr &model = list[i];
        // The answer just finished is the live text: its laid-out document moves into the history.
        if (m_liveDocument && model->sender == 1 && m_liveDocument->text() == model->content.trimmed()) {
            MassageDocument *adopted = m_liveDocument.get();
            // The pointer is taken before the move below empties m_liveDocument. Since it is then
            // null, no further message in this loop can adopt the text.
            adopted->finish();
            m_documents[model.get()] = Slot{std::move(m_liveDocument), ++m_useClock};
            // Its row goes on showing it, now as the message.
            for (auto it = m_visible.begin(); it != m_visible.end(); ++it) {
                ChatMassageItem *row = it.value();
                if (!row->isLive())
                    continue;
                // Erasing makes the iterator invalid, and the insert below changes the hash again;
                // the loop must leave through the break.
                m_visible.erase(it);
                if (ChatMassageItem *other = m_visible.take(int(i))) {
                    other->hide();
                    other->unbind();
                    m_spareRows.append(other);
                }
                row->setMessage(model, int(i), m_isPrivate, adopted);
                m_visible.insert(int(i), row);
                break;
            }
            // This has to follow the rebinding of the row: with no live document left,
            // rebindLiveRows puts every row that is still live among the spares.
            syncLive(nullptr, false);
        }
        Entry entry{model};
        // At another width the entry keeps height 0 until the next frame estimates it with all the
        // others.
        if (rowWidth() == m_measuredWidth)
            estimate(entry);
        m_entries.append(entry);
    }
    // At a width not yet taken, the next frame estimates every entry at once.
    if (rowWidth() != m_measuredWidth)
        m_measuredWidth = -1;
    // Messages added to a list shown at its end come into view at once.
    if (atEnd)
        measureLastScreen(common);
    // The sums up to and including index common are still right, since measureLastScreen touches
    // no entry before it.
    rebuildTops(int(common));
}

void MassageList::syncLive(const TextNotifierPtr &notifier, bool streaming)
{
    // The same answer still being written keeps its document, which grows through the connections
    // made below.
    if (streaming && notifier == m_notifier && m_liveDocument)
        return;
    for (const QMetaObject::Connection &c : std::as_const(m_liveConnections))
        disconnect(c);
    m_liveConnections.clear();
    if (!streaming || !notifier) {
        m_notifier.reset();
        // Live rows still point to the destroyed document here, so rebindLiveRows must run before
        // anything uses them.
        m_liveDocument.reset();
        m_liveHeight = 0;
        rebindLiveRows();
        return;
    }
    // Set before resetLive, which hands m_notifier on to the live rows.
    m_notifier = notifier;
    resetLive(notifier->value());
    if (m_thinking) {
        // Thinking does not touch the document; it changes the reasoning part of the live row,
        // whose height the next frame works out again.
        const auto grown = [this] {
            m_liveDirty = true;
            schedule();
        };
        m_liveConnections << connect(m_thinking.get(), &TextNotifier::changed, this, grown);
        m_liveConnections << connect(m_thinking.get(), &ThinkingNotifier::thoughtEnded, this, grown);
    }
    TextNotifier *source = notifier.get();
    // The flag counts on the notifier sending changed right after appended for the same piece.
    // Without it the changed handler would build the whole document again for each piece. The
    // direction is set each time because more text can turn the estimate.
    m_liveConnections << connect(source, &TextNotifier::appended, this, [this](const QString &piece) {
        m_pieceArriving = true;
        m_liveDocument->append(piece);
        m_liveDocument->setDirection(m_liveDocument->estimatesRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        m_liveDirty = true;
        schedule();
    });
    m_liveConnections << connect(source, &TextNotifier::changed, this, [this](const QString &value) {
        // A piece was already taken through appended; anything else replaced the text.
        if (m_pieceArriving) {
            m_pieceArriving = false;
            return;
        }
        resetLive(value);
        schedule();
    });
}

void MassageList::resetLive(const QString &text)
{
    // The assignment destroys the former document, so the rows showing it are rebound at the end,
    // once the new one has its text, direction and width.
    m_liveDocument = std::make_unique<MassageDocument>(font(), MassageDocument::Format::markdown);
    m_liveDocument->append(text);
    m_liveDocument->setDirection(m_liveDocument->estimatesRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    m_liveDocument->setTextWidth(ChatMassageItem::textWidth(rowWidth(), 1, m_isPrivate));
    m_liveDirty = true;
    rebindLiveRows();
}

// The row showing the live text may still stand under the index it had before the history grew:
// it is found by what it shows, never left holding a document that is gone.
void MassageList::rebindLiveRows()
{
    // The loop header does not advance, because erase already returns the next position.
    for (auto it = m_visible.begin(); it != m_visible.end();) {
        ChatMassageItem *row = it.value();
        if (!row->isLive()) {
            ++it;
            continue;
        }
        if (m_liveDocument) {
            // The row learns its new index, but its key in m_visible stays as it was until
            // placeRows builds the map anew.
            row->setLive(m_notifier, m_thinking, int(m_entries.size()), m_isPrivate, m_liveDocument.get());
            ++it;
            continue;
        }
        row->hide();
        row->unbind();
        m_spareRows.append(row);
        it = m_visible.erase(it);
    }
}

Qt::LayoutDirection MassageList::directionOf(const ChatModel &model, const MassageDocument &document) const
{
    // A direction stored with the message wins over the estimate.
    if (model.textDirection)
        return *model.textDirection;
    return document.estimatesRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
}

// Answers are Markdown; what the user typed is shown as typed.
MassageDocument::Format MassageList::formatOf(const ChatModel &model)
{
    return model.sender == 1 ? MassageDocument::Format::markdown : MassageDocument::Format::plain;
}

MassageDocument *MassageList::document(const ChatModel *model, const QString &content)
{
    // Gets the message's laid-out text, making it on first use. The pointer holds until the
    // document is trimmed or its entry dropped, so it is not to be kept beyond the row that shows
    // it. Each call marks the document as recently used.
    auto it = m_documents.find(model);
    if (it == m_documents.end())
        it = m_documents.emplace(model, Slot{std::make_unique<MassageDocument>(font(), content, formatOf(*model)), 0}).first;
    it->second.lastUse = ++m_useClock;
    MassageDocument *doc = it->second.document.get();
    // Set on every call, since a kept document may date from another width or an earlier
    // direction; the same width costs nothing.
    doc->setDirection(directionOf(*model, *doc));
    doc->setTextWidth(ChatMassageItem::textWidth(rowWidth(), model->sender, m_isPrivate));
    return doc;
}

void MassageList::measure(Entry &entry)
{
    const MassageDocument *doc = document(entry.model.get(), entry.model->content);
    // The sum has the same parts as in estimate, with the real text height in place of the guess.
    // A part added to one must be added to the other. The caller rebuilds the tops afterwards.
    entry.height = ChatMassageItem::rowHeight(doc->height(), entry.model->sender, m_isPrivate,
                                              ChatMassageItem::noteHeight(*entry.model))
                   + ChatMassageItem::failureHeight(*entry.model, rowWidth(), m_isPrivate, font())
                   + ChatMassageItem::reasoningHeight(*entry.model, rowWidth(), m_isPrivate, font());
    entry.estimated = false;
}

void MassageList::estimate(Entry &entry) const
{
    const ChatModel &model = *entry.model;
    const int width = ChatMassageItem::textWidth(rowWidth(), model.sender, m_isPrivate);
    // No document is made here, which keeps a long history cheap: the text height comes from the
    // character count and line breaks alone.
    const int text = m_estimate.textHeight(model.content, formatOf(model) == MassageDocument::Format::markdown, width);
    entry.height = ChatMassageItem::rowHeight(text, model.sender, m_isPrivate, ChatMassageItem::noteHeight(model))
                   + ChatMassageItem::failureHeight(model, rowWidth(), m_isPrivate, font())
                   + ChatMassageItem::reasoningHeight(model, rowWidth(), m_isPrivate, font());
    entry.estimated = true;
}

// A new width or mode: every height becomes a guess again, and the rows in view are measured in the
// frame; the reader keeps their place meanwhile.
void MassageList::estimateAll()
{
    // Taken while the old heights still hold; after the loop below the reader's place could no
    // longer be found.
    const Anchor kept = anchor();
    m_measuredWidth = rowWidth();
    for (Entry &entry : m_entries)
        estimate(entry);
    if (m_liveDocument) {
        m_liveDocument->setTextWidth(ChatMassageItem::textWidth(rowWidth(), 1, m_isPrivate));
        m_liveHeight = liveRowHeight();
        m_liveDirty = true;
    }
    rebuildTops(0);
    // The rows are placed by the frame, once.
    const QScopedValueRollback holdRows(m_inLayout, true);
    updateRange();
    restore(kept);
    schedule();
}

// The newest entries from `from` on, as many as fill a screen from the end.
void MassageList::measureLastScreen(qsizetype from)
{
    if (rowWidth() != m_measuredWidth)
        return;
    int filled = 0;
    // Goes backwards from the newest entry. With a view of 600 and the margin of 200, entries 300
    // high stop the loop after three, at 900. The caller rebuilds the tops.
    for (qsizetype i = m_entries.size() - 1; i >= from && filled < viewport()->height() + measureMargin; --i) {
        measure(m_entries[i]);
        filled += m_entries[i].height;
    }
}

// Rows near the view are measured; when that changes heights, the first row in view keeps its place on
// screen (or the end stays in view), and the rows that come near through the change are measured too.
void MassageList::measureRowsInView()
{
    QScrollBar *bar = verticalScrollBar();
    // Another pass follows only when an estimated entry was measured and its height changed.
    // Measured entries are skipped, so the loop comes to an end.
    for (;;) {
        const Anchor kept = anchor();
        const int top = bar->value() - measureMargin;
        const int bottom = bar->value() + viewport()->height() + measureMargin;
        int changedFrom = -1;
        // The tops stay as they were during this pass, even when heights change; entries that move
        // into range are found by the next pass. The live entry is left out, as the frame sets its
        // height.
        for (int i = rowAt(top); i < m_entries.size() && entryTop(i) < bottom; ++i) {
            Entry &entry = m_entries[i];
            if (!entry.estimated)
                continue;
            const int before = entry.height;
            measure(entry);
            if (entry.height != before && changedFrom < 0)
                changedFrom = i;
        }
        if (changedFrom < 0)
            return;
        rebuildTops(changedFrom);
        // The range must be renewed before restore, because the bar cuts a value off at its
        // maximum.
        updateRange();
        // A dragged handle follows the pointer: moving it under the pointer would make it jitter.
        if (!bar->isSliderDown())
            restore(kept);
    }
}

int MassageList::rowAt(int y) const
{
    // Finds the last entry whose top is at or above y. With tops 0, 100, 250 and y 150, the search
    // looks for 142, stops at 250 and gives row 1. Below all history it gives the entry count,
    // which is the live entry's index; above the first entry it gives 0.
    const auto it = std::upper_bound(m_tops.begin(), m_tops.end(), y - padding);
    return std::max(0, int(it - m_tops.begin()) - 1);
}

MassageList::Anchor MassageList::anchor() const
{
    const QScrollBar *bar = verticalScrollBar();
    const int value = bar->value();
    const int row = rowAt(value);
    // A list that fits is at its top as much as at its end: it keeps its top unless a jump is under way.
    const bool atEnd = m_pinEnd || (bar->maximum() > 0 && value >= bar->maximum());
    // The offset is zero or negative once the row's top has reached the view's edge. At the very
    // top it is 8, the padding.
    return Anchor{row, entryTop(row) - value, atEnd};
}

void MassageList::restore(const Anchor &kept)
{
    QScrollBar *bar = verticalScrollBar();
    if (kept.atEnd) {
        bar->setValue(bar->maximum());
        return;
    }
    // If the view stood at 1000 with the row's top at 980, the offset is -20. When rows above grow
    // by 60, the top is 1040 and the bar goes to 1060, so the same line stays at the edge.
    int into = -kept.offset;
    // A row that shrank is kept in view by its last line.
    if (into > 0)
        into = std::min(into, std::max(0, entryHeight(kept.row) - 1));
    bar->setValue(entryTop(kept.row) + into);
}

void MassageList::rebuildTops(int from)
{
    // One more than the entries: heights 100 and 150 give 0, 100, 250, the last being the height
    // of the whole history. The sum at `from` must already be right. Padding and the live entry
    // are not included.
    m_tops.resize(m_entries.size() + 1);
    for (qsizetype i = from; i < m_entries.size(); ++i)
        m_tops[i + 1] = m_tops[i] + m_entries[i].height;
}

int MassageList::entryTop(int index) const
{
    // The live entry's index equals the entry count, so it reads the last sum and stands right
    // below the history.
    return padding + m_tops.value(std::min<qsizetype>(index, m_entries.size()));
}

int MassageList::entryHeight(int index) const
{
    if (index < m_entries.size())
        return m_entries[index].height;
    return index == m_entries.size() && m_liveDocument ? m_liveHeight : 0;
}

int MassageList::contentHeight() const
{
    // The sums start as a single 0 and are never shorter than one element, so last() is valid for
    // an empty history.
    const int rows = m_tops.last() + (m_liveDocument ? m_liveHeight : 0);
    return rows + 2 * padding;
}

int MassageList::rowWidth() const
{
    // Kept at 0 or more so that it can't equal -1, the mark for a width not yet taken.
    return std::max(0, viewport()->width() - 2 * padding);
}

void MassageList::schedule()
{
    // A running timer is not started again; otherwise pieces arriving faster than the interval
    // would keep putting the frame off.
    if (!m_frame.isActive())
        m_frame.start();
}

void MassageList::flush()
{
    m_frame.stop();
    frame();
}

void MassageList::frame()
{
    // The order matters: heights follow the width, the range follows the heights, and the jump
    // needs the new maximum.
    if (rowWidth() != m_measuredWidth)
        estimateAll();
    if (m_liveDocument && m_liveDirty)
        m_liveHeight = liveRowHeight();
    updateRange();
    if (m_jumpPending) {
        m_jumpPending = false;
        m_pinEnd = true;
        // Moving the bar lays out the rows through scrollContentsBy, with m_pinEnd already set.
        // The call below covers the case where the value did not change.
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    }
    layoutRows();
    m_pinEnd = false;
    if (m_liveDirty) {
        m_liveDirty = false;
        // Looked up after the rows are placed, when the live row stands under its right key. Out
        // of view there is no row to refresh, and the document already holds the text.
        if (ChatMassageItem *row = m_visible.value(int(m_entries.size()))) {
            row->refreshReasoning();
            row->textView()->refresh();
        }
    }
    ++m_frames;
}

void MassageList::updateRange()
{
    QScrollBar *bar = verticalScrollBar();
    const int page = viewport()->height();
    bar->setPageStep(std::max(1, page));
    // Content of 1000 in a view of 600 gives 0 to 400. A shrinking range can pull the value down,
    // which lays out the rows unless a layout is already running.
    bar->setRange(0, std::max(0, contentHeight() - page));
}

void MassageList::layoutRows()
{
    // Measuring may move the bar, which comes back here through scrollContentsBy. The outer call
    // places the rows once heights and position are settled.
    if (m_inLayout)
        return;
    m_inLayout = true;
    // Placing needs the measured heights, and trimming needs the new m_visible to know which
    // documents are in use.
    measureRowsInView();
    placeRows();
    trimDocuments();
    m_inLayout = false;
}

void MassageList::placeRows()
{
    const int offset = verticalScrollBar()->value();
    const int viewTop = offset;
    const int viewBottom = offset + viewport()->height();
    const int count = entryCount();
    QHash<int, ChatMassageItem *> keep;
    for (int i = rowAt(viewTop); i < count; ++i) {
        const int top = entryTop(i);
        if (top >= viewBottom)
            break;
        const int h = entryHeight(i);
        if (top + h <= viewTop)
            continue;
        // Taking each row that is still needed leaves in m_visible just those that went out of
        // view, which are put aside after the loop.
        ChatMassageItem *row = m_visible.take(i);
        const bool fresh = !row;
        if (fresh) {
            row = m_spareRows.isEmpty() ? nullptr : m_spareRows.takeLast();
            if (!row) {
                row = new ChatMassageItem(m_chat, m_scope, viewport());
                // Connected once, when the widget is made. Spare rows keep their connections, so
                // connecting again on reuse would run the handler twice per click.
                connect(row, &ChatMassageItem::directionToggled, this, &MassageList::onDirectionToggled);
                connect(row, &ChatMassageItem::reasoningToggled, this, &MassageList::onDirectionToggled);
            }
        }
        if (i < m_entries.size()) {
            const Entry &entry = m_entries[i];
            row->setMessage(entry.model, i, m_isPrivate, document(entry.model.get(), entry.model->content));
        } else if (fresh || row->textView()->document() != m_liveDocument.get()) {
            row->setLive(m_notifier, m_thinking, i, m_isPrivate, m_liveDocument.get());
        }
        // Entry tops are in content coordinates; taking off the scroll position gives the place in
        // the viewport.
        row->setGeometry(padding, top - offset, rowWidth(), h);
        row->show();
        keep.insert(i, row);
    }
    for (ChatMassageItem *row : std::as_const(m_visible)) {
        row->hide();
        row->unbind();
        m_spareRows.append(row);
    }
    m_visible = keep;
}

// Laid-out texts of messages out of view go first, oldest use first.
void MassageList::trimDocuments()
{
    // With 5 rows in view the limit is 53, so 60 documents lose the 7 used longest ago.
    const std::size_t limit = std::size_t(keptDocuments) + std::size_t(m_visible.size());
    if (m_documents.size() <= limit)
        return;
    // Rows in view point straight to their documents, so these must stay however old their last
    // use is.
    QSet<const MassageDocument *> inView;
    for (ChatMassageItem *row : std::as_const(m_visible))
        inView.insert(row->textView()->document());
    // Collected first and erased afterwards, as erasing inside the loop over the map would
    // invalidate its iterator.
    std::vector<std::pair<quint64, const ChatModel *>> order;
    order.reserve(m_documents.size());
    for (const auto &[model, slot] : m_documents)
        if (!inView.contains(slot.document.get()))
            order.emplace_back(slot.lastUse, model);
    std::sort(order.begin(), order.end());
    std::size_t excess = m_documents.size() - limit;
    for (const auto &[use, model] : order) {
        if (excess == 0)
            break;
        m_documents.erase(model);
        --excess;
    }
}

// The live answer's thinking stays open until the answer begins.
int MassageList::liveRowHeight() const
{
    // A temporary model carries the thinking, so the live row's height comes from the same
    // functions as a finished message's. The callers make sure that there is a live document.
    ChatModel thinking;
    thinking.sender = 1;
    if (m_thinking) {
        thinking.reasoning = m_thinking->value();
        thinking.reasoningShown = !m_thinking->thoughtMs();
    }
    return ChatMassageItem::rowHeight(m_liveDocument->height(), 1, m_isPrivate)
           + ChatMassageItem::reasoningHeight(thinking, rowWidth(), m_isPrivate, font());
}

void MassageList::onDirectionToggled(ChatMassageItem *item)
{
    const int index = item->index();
    if (index < m_entries.size()) {
        // Also runs when the reasoning is opened or closed. The entry is measured at once, and its
        // changed height moves every later one; the range and the rows follow in the frame.
        measure(m_entries[index]);
        rebuildTops(index);
    } else {
        m_liveDirty = true;
    }
    schedule();
}

void MassageList::animateToEnd(int durationMs)
{
    if (!m_animation) {
        m_animation = new QVariantAnimation(this);
        m_animation->setStartValue(0.0);
        m_animation->setEndValue(1.0);
        m_animation->setEasingCurve(QEasingCurve::OutCubic);
    }
    // Stopped before flush, which brings the range and any waiting jump up to date, so the start
    // position read next is current.
    m_animation->stop();
    flush();
    const int from = verticalScrollBar()->value();
    // Drops the former run's handler, which holds its own start position and would move the bar as
    // well.
    m_animation->disconnect(this);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this, from](const QVariant &progress) {
        QScrollBar *bar = verticalScrollBar();
        // The maximum is read at each step, so the end may move on the way. From 200 towards 1000,
        // halfway is 600; if the content has grown to a maximum of 1200 by then, it is 700.
        bar->setValue(from + qRound((bar->maximum() - from) * progress.toDouble()));
    });
    m_animation->setDuration(std::max(1, durationMs));
    m_animation->start();
}

void MassageList::scrollContentsBy(int, int)
{
    // The distances are not needed: rows are placed from the bar's current value.
    layoutRows();
}

void MassageList::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The frame compares widths itself, so a run of resize events costs one new estimate per frame
    // at most.
    schedule();
}

void MassageList::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        // Every text is laid out again in the new family.
        for (ChatMassageItem *row : std::as_const(m_visible)) {
            // Rows let go of their documents before the cache is cleared below. Live rows are put
            // aside too, and placeRows binds a row to the live text again.
            row->hide();
            row->unbind();
            m_spareRows.append(row);
        }
        m_visible.clear();
        m_documents.clear();
        m_estimate = MassageHeightEstimate(font());
        if (m_liveDocument)
            resetLive(m_notifier ? m_notifier->value() : QString());
        // Makes the next frame estimate every entry with the new metrics, even though the width is
        // the same.
        m_measuredWidth = -1;
        schedule();
    }
    QAbstractScrollArea::changeEvent(event);
}
