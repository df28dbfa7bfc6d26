#pragma once
#include "core/text_notifier.h"
#include "core/thinking_notifier.h"
#include "feature/chat/model/chat_model.h"

#include <QWidget>

class AppScope;
class QLabel;
class ChatEvents;
class ChatIconButton;
class FailureLine;
class MassageDocument;
class MassageTextView;
class ReasoningPanel;

// One entry of the message list: the avatar, the card with the message's selectable text, under them
// the note of an answer the server cut, and the action line. The list owns the text's document and hands it in with the entry; an entry
// widget is reused for whichever message scrolls into its place.
class ChatMassageItem : public QWidget {
    Q_OBJECT
public:
    static constexpr int spacerWidth = 40;
    static constexpr int cardMargin = 4;
    static constexpr int cardPadding = 8;
    static constexpr int cardRadius = 4;
    static constexpr int actionInset = 65;
    static constexpr int actionPadding = 5;
    static constexpr int actionIconSize = 22;
    static constexpr int actionGap = 8;
    static constexpr int actionLineHeight = actionPadding * 2 + actionIconSize + 12;
    static constexpr int noteLineHeight = 22;

    ChatMassageItem(ChatEvents &chat, AppScope &scope, QWidget *parent = nullptr);

    // A message of the history.
    void setMessage(const ChatModelPtr &model, int index, bool isPrivate, MassageDocument *document);
    // The answer being written: its model is made afresh from the live text whenever one is asked for.
    void setLive(const TextNotifierPtr &live, const ThinkingNotifierPtr &thinking, int index, bool isPrivate,
                 MassageDocument *document);
    // The live thinking grew or ended.
    void refreshReasoning();

    // Lets go of the message and its document (the entry left the view).
    void unbind();

    ChatModelPtr model() const;
    QString text() const;
    int sender() const { return m_sender; }
    int index() const { return m_index; }
    bool isLive() const { return bool(m_live); }
    Qt::LayoutDirection textDirection() const;

    MassageTextView *textView() const { return m_textView; }
    ChatIconButton *readAloudButton() const { return m_readAloud; }
    ChatIconButton *stopReadingButton() const { return m_stopReading; }
    ChatIconButton *copyButton() const { return m_copy; }
    ChatIconButton *directionButton() const { return m_direction; }
    ChatIconButton *putBackButton() const { return m_putBack; }
    QLabel *noteLabel() const { return m_note; }
    FailureLine *failureLine() const { return m_failure; }
    ReasoningPanel *reasoningPanel() const { return m_reasoning; }
    QRect cardRect() const;
    QRect avatarRect() const;

    static int avatarSide(int sender, bool isPrivate);
    static int textWidth(int rowWidth, int sender, bool isPrivate);
    static int rowHeight(int textHeight, int sender, bool isPrivate, int noteHeight = 0);
    // The height of the note under a message: none unless the server cut the answer.
    static int noteHeight(const ChatModel &model);
    // The height a failed turn's error line adds to its row (0 for any other message).
    static int failureHeight(const ChatModel &model, int rowWidth, bool isPrivate, const QFont &font);
    // The height a reasoning model's thinking takes above the answer, closed or open.
    static int reasoningHeight(const ChatModel &model, int rowWidth, bool isPrivate, const QFont &font);
    // The avatar image of a sender in a mode, from the asset table.
    static QString avatarPath(int sender, bool isPrivate);

signals:
    // The direction button changed the message's reading direction: its text must be laid out again.
    void directionToggled(ChatMassageItem *item);
    // The thinking was opened or closed: the row takes another height.
    void reasoningToggled(ChatMassageItem *item);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void bind(int sender, int index, bool isPrivate, MassageDocument *document);
    bool showsFailure() const { return m_model && m_model->failure; }
    bool showsCard() const { return !showsFailure() || !m_model->content.isEmpty(); }
    int failureLineHeight() const;
    int failureSpace() const;
    void place();
    void applyTexts();
    void applyNote();
    int noteSpace() const;
    int reasoningSpace() const;
    // What the panel shows: the message's thinking, or the live one, open until the answer begins.
    ChatModel reasoningShown() const;
    void applyReasoning();
    void toggleReasoning();
    void copyText();
    void toggleDirection();
    void putBack();

    ChatEvents &m_chat;
    AppScope &m_scope;
    ChatModelPtr m_model;
    TextNotifierPtr m_live;
    ThinkingNotifierPtr m_thinking;
    MassageDocument *m_document = nullptr;
    int m_sender = 0;
    int m_index = 0;
    bool m_isPrivate = false;
    MassageTextView *m_textView;
    ChatIconButton *m_readAloud;
    ChatIconButton *m_stopReading;
    ChatIconButton *m_copy;
    ChatIconButton *m_direction;
    ChatIconButton *m_putBack;
    QLabel *m_note;
    FailureLine *m_failure;
    ReasoningPanel *m_reasoning;
};
