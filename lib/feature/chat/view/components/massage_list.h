#pragma once
#include "core/text_notifier.h"
#include "core/thinking_notifier.h"
#include "feature/chat/model/chat_model.h"
#include "massage_document.h"
#include "massage_height_estimate.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <unordered_map>

class AppScope;
class ChatEvents;
class ChatMassageItem;
class QVariantAnimation;
class ScrollController;
struct ChatState;

// The scrolling list of a conversation. A message gets an estimated height when it arrives or the width
// changes, and is measured (its text laid out) once it comes near the view; what the reader sees stays
// put while heights above it are corrected. Only the entries in view have widgets, and only recently
// seen messages keep their laid-out text, so a long conversation costs little per message. The answer
// being written grows its document piece by piece, and the list redraws at most once per frame.
class MassageList : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int padding = 8;
    static constexpr int frameMs = 16;
    // Laid-out texts kept for messages out of view.
    static constexpr int keptDocuments = 48;
    // How far above and below the view messages are measured before they show.
    static constexpr int measureMargin = 200;

    MassageList(ChatEvents &chat, AppScope &scope, QWidget *parent = nullptr);
    ~MassageList() override;

    // Follows the state: the mode's history and, while an answer is written, the live entry.
    void setState(const ChatState &state);

    int entryCount() const { return int(m_entries.size()) + (m_liveDocument ? 1 : 0); }
    int historyCount() const { return int(m_entries.size()); }
    bool hasLiveEntry() const { return bool(m_liveDocument); }
    MassageDocument *liveDocument() const { return m_liveDocument.get(); }
    // Top and height of an entry in the list's content (before scrolling).
    int entryTop(int index) const;
    int entryHeight(int index) const;
    int contentHeight() const;
    // Whether an entry's height is still a guess (it has not come near the view at this width).
    bool isEstimated(int index) const { return index < m_entries.size() && m_entries[index].estimated; }
    // The widget of an entry while it is in view, else none.
    ChatMassageItem *itemAt(int index) const { return m_visible.value(index); }
    // Applies what is waiting for the next frame now (tests and benchmarks).
    void flush();
    // Frames drawn so far: the live entry asks for at most one a frame.
    int framesDrawn() const { return m_frames; }

protected:
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Entry {
        ChatModelPtr model;
        int height = 0;
        bool estimated = true;
    };
    // The first entry in view and where it stands (its top less the scroll position), or the end.
    struct Anchor {
        int row = 0;
        int offset = 0;
        bool atEnd = false;
    };

    void syncHistory(const QList<ChatModelPtr> &list);
    void syncLive(const TextNotifierPtr &notifier, bool streaming);
    void resetLive(const QString &text);
    void rebindLiveRows();
    MassageDocument *document(const ChatModel *model, const QString &content);
    static MassageDocument::Format formatOf(const ChatModel &model);
    void measure(Entry &entry);
    void estimate(Entry &entry) const;
    void estimateAll();
    void measureLastScreen(qsizetype from);
    void measureRowsInView();
    void rebuildTops(int from);
    int rowAt(int y) const;
    Anchor anchor() const;
    void restore(const Anchor &kept);
    void schedule();
    void frame();
    void updateRange();
    void layoutRows();
    void placeRows();
    void trimDocuments();
    void animateToEnd(int durationMs);
    void onDirectionToggled(ChatMassageItem *item);
    int rowWidth() const;
    Qt::LayoutDirection directionOf(const ChatModel &model, const MassageDocument &document) const;

    ChatEvents &m_chat;
    AppScope &m_scope;
    bool m_isPrivate = false;
    MassageHeightEstimate m_estimate{font()};
    QList<Entry> m_entries;
    QList<int> m_tops{0};
    int m_topsDirtyFrom = -1;

    struct Slot {
        std::unique_ptr<MassageDocument> document;
        quint64 lastUse = 0;
    };
    std::unordered_map<const ChatModel *, Slot> m_documents;
    quint64 m_useClock = 0;

    TextNotifierPtr m_notifier;
    ThinkingNotifierPtr m_thinking; // the live answer's thinking
    int liveRowHeight() const;
    std::unique_ptr<MassageDocument> m_liveDocument;
    int m_liveHeight = 0;
    bool m_pieceArriving = false;
    QList<QMetaObject::Connection> m_liveConnections;

    QHash<int, ChatMassageItem *> m_visible;
    QList<ChatMassageItem *> m_spareRows;

    QPointer<ScrollController> m_controller;
    QVariantAnimation *m_animation = nullptr;
    QTimer m_frame;
    int m_measuredWidth = -1;
    bool m_liveDirty = false;
    bool m_jumpPending = false;
    // Set while the frame that carries out a jump to the end runs: corrections keep the end in view.
    bool m_pinEnd = false;
    bool m_inLayout = false;
    int m_frames = 0;
};
