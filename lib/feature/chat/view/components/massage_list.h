#pragma once
#include "core/text_notifier.h"
#include "feature/chat/model/chat_model.h"
#include "massage_document.h"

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

// The scrolling list of a conversation. Heights are measured once per message and width and kept;
// only the entries in view have widgets, and only recently seen messages keep their laid-out text, so a
// long conversation costs little per message. The answer being written grows its document piece by
// piece, and the list redraws at most once per frame.
class MassageList : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int padding = 8;
    static constexpr int frameMs = 16;
    // Laid-out texts kept for messages out of view.
    static constexpr int keptDocuments = 48;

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
    };

    void syncHistory(const QList<ChatModelPtr> &list);
    void syncLive(const TextNotifierPtr &notifier, bool streaming);
    void resetLive(const QString &text);
    void rebindLiveRows();
    MassageDocument *document(const ChatModel *model, const QString &content);
    static MassageDocument::Format formatOf(const ChatModel &model);
    void measure(Entry &entry);
    void measureAll();
    void rebuildTops(int from);
    void schedule();
    void frame();
    void updateRange();
    void layoutRows();
    void trimDocuments();
    void animateToEnd(int durationMs);
    void onDirectionToggled(ChatMassageItem *item);
    int rowWidth() const;
    Qt::LayoutDirection directionOf(const ChatModel &model, const MassageDocument &document) const;

    ChatEvents &m_chat;
    AppScope &m_scope;
    bool m_isPrivate = false;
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
    bool m_inLayout = false;
    int m_frames = 0;
};
