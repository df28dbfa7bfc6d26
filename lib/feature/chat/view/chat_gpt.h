#pragma once
#include "data/history/history_types.h"
#include "feature/chat/bloc/chat_state.h"

#include <QPointer>
#include <QWidget>
#include <memory>

struct AppContext;
class AppBarChatGpt;
class AppBarShadow;
class AppScope;
class ChatBloc;
class ChatEvents;
class ChatIconButton;
class ContentDialog;
class HistoryPanel;
class HistoryRecorder;
class DeleteTarget;
class DrawableCustomLibrary;
class MassageView;
class MicFollower;
class PulsingDots;
class QPushButton;
class SendMassageChatGPT;
class SettingsDialog;

// The waiting element at the bottom of the chat area: pulsing dots with the stop mark while a
// question is in progress, otherwise the Regenerate button where the mode has one, otherwise nothing.
class Loading : public QWidget {
    Q_OBJECT
public:
    enum class Shows { nothing, waiting, regenerate };
    static constexpr QSize waitingSize{100, 60};
    static inline const QString regeneratePrompt = QStringLiteral("regenerate previous answer");

    Loading(ChatEvents &chat, AppScope &scope, QWidget *parent = nullptr);
    void setState(const ChatState &state);
    Shows shows() const { return m_shows; }
    static Shows showsFor(const ChatState &state);
    ChatIconButton *stopMark() const { return m_stop; }
    QPushButton *regenerateButton() const { return m_regenerate; }
    QSize sizeHint() const override;

signals:
    // What it shows changed size: it is placed again at the bottom centre.
    void resized();

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyTexts();

    ChatEvents &m_chat;
    AppScope &m_scope;
    Shows m_shows = Shows::nothing;
    QWidget *m_waiting;
    QList<PulsingDots *> m_dots;
    ChatIconButton *m_stop;
    QPushButton *m_regenerate;
};

// The area behind the messages: dark, with the background image faintly over it.
class ChatArea : public QWidget {
    Q_OBJECT
public:
    static constexpr double imageOpacity = 0.2;
    explicit ChatArea(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QImage m_image;
    QPixmap m_scaled;
};

// The desktop layout of the chat screen: top bar; the library menu (library mode) beside the chat
// column with the messages, the waiting element and the input box; the recording bin and follower.
class ChatWindows : public QWidget {
    Q_OBJECT
public:
    static constexpr int menuShares = 2;
    static constexpr int chatShares = 7;
    static constexpr int inputGap = 8;

    ChatWindows(ChatEvents &chat, AppContext &context, bool isPrivate, bool isCustomLibrary, QWidget *parent = nullptr);
    void setState(const ChatState &state);

    AppBarChatGpt *appBar() const { return m_appBar; }
    QWidget *body() const { return m_body; }
    DrawableCustomLibrary *menu() const { return m_menu; }
    QWidget *chatColumn() const { return m_column; }
    ChatArea *chatArea() const { return m_area; }
    MassageView *massageView() const { return m_massages; }
    Loading *loading() const { return m_loading; }
    SendMassageChatGPT *input() const { return m_input; }
    DeleteTarget *deleteTarget() const { return m_deleteTarget; }
    MicFollower *micFollower() const { return m_follower; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void placeOverlays();

    AppContext &m_context;
    AppBarChatGpt *m_appBar;
    AppBarShadow *m_shadow;
    QWidget *m_body;
    DrawableCustomLibrary *m_menu = nullptr;
    QWidget *m_column;
    ChatArea *m_area;
    MassageView *m_massages;
    Loading *m_loading;
    SendMassageChatGPT *m_input;
    DeleteTarget *m_deleteTarget;
    MicFollower *m_follower;
    bool m_isRecordAudio = false;
};

// The chat screen of the route "/ChatGPT": it owns the conversation's ChatBloc for as long as it is
// shown, renders its states, shows its toasts and opens the template form when the chat asks.
class ChatGPT : public QWidget {
    Q_OBJECT
public:
    static constexpr int toastTextSize = 12;

    ChatGPT(AppContext &context, bool isPrivate, bool isCustomLibrary, QString massageCustomLibrary = {},
            QWidget *parent = nullptr);
    // Continues a stored conversation: its messages show and the next question goes with its history.
    ChatGPT(AppContext &context, const StoredConversation &stored, QWidget *parent = nullptr);
    ~ChatGPT() override;

    bool isPrivate() const { return m_isPrivate; }
    bool isCustomLibrary() const { return m_isCustomLibrary; }
    QString massageCustomLibrary() const { return m_massageCustomLibrary; }
    ChatBloc &chatBloc() const { return *m_bloc; }
    ChatEvents &events() const { return *m_events; }
    ChatWindows *windows() const { return m_windows; }
    // The template form while it is open.
    ContentDialog *contentDialog() const;
    // Renders a state as if the chat had published it (the listener compares it with the last one).
    void render(const ChatState &state);
    // Settings while it is open.
    SettingsDialog *settingsDialog() const;
    // The panel of past conversations (hidden until the top bar's history button opens it).
    HistoryPanel *historyPanel() const { return m_historyPanel; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    ChatGPT(AppContext &context, bool isPrivate, bool isCustomLibrary, QString massageCustomLibrary,
            std::unique_ptr<ChatBloc> bloc, const StoredConversation *stored, QWidget *parent);
    void placeHistoryPanel();
    void toggleHistoryPanel();
    void showToast(const QString &text);
    void continueConversation(const StoredConversation &stored);
    void onState(const ChatState &state);
    void openForm(const ChatState &state);
    // keyWanted: a question waits for a key; it is sent once Settings is saved.
    void openSettings(bool keyWanted);

    AppContext &m_context;
    bool m_isPrivate;
    bool m_isCustomLibrary;
    QString m_massageCustomLibrary;
    std::unique_ptr<ChatBloc> m_bloc;
    std::unique_ptr<ChatEvents> m_events;
    ChatWindows *m_windows = nullptr;
    ChatState m_previous;
    QPointer<ContentDialog> m_dialog;
    QPointer<SettingsDialog> m_settings;
    std::unique_ptr<HistoryRecorder> m_recorder;
    HistoryPanel *m_historyPanel = nullptr;
};
