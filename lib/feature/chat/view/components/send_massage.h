#pragma once
#include <QColor>
#include <QList>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

class AppScope;
class ChatEvents;
class ChatIconButton;
class IconsTap;
class MusicVisualizer;
class QLabel;
class TextEditingController;
struct ChatState;

// The white message field: no border, an orange caret, the clear mark at its end. Every key event,
// press or release, goes first to the box's key handling.
class MessageField : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit MessageField(QWidget *parent = nullptr);
    ChatIconButton *clearMark() const { return m_clear; }
    // Lines shown: one line keeps Enter from breaking the line.
    void setLines(int lines) { m_lines = lines; }
    int lines() const { return m_lines; }
    void setTextDirection(Qt::LayoutDirection direction, Qt::Alignment alignment);
    Qt::LayoutDirection textDirection() const { return m_direction; }
    Qt::Alignment textAlignment() const { return m_alignment; }

signals:
    // Returns in `consumed` whether the field must leave the event alone.
    void keyEvent(QKeyEvent *event, bool *consumed);
    void clicked();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool event(QEvent *event) override;

private:
    void placeClearMark();

    ChatIconButton *m_clear;
    int m_lines = 1;
    Qt::LayoutDirection m_direction = Qt::LayoutDirectionAuto;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    QTimer m_blink;
    bool m_caretOn = true;
};

// The microphone: press and hold to record, drag onto the bin to discard, let go to send.
class MicButton;

// The message input box under the list: the private assistant's two buttons, the message field with
// its key handling, the microphone, the on-screen keyboard and send buttons, and the recording bar
// that covers the field while a voice message is prepared or recorded.
class SendMassageChatGPT : public QWidget {
    Q_OBJECT
public:
    static constexpr int fieldMargin = 10;
    // The box height for a number of lines: 65, 80, … 155, then 160.
    static int heightForLines(int lines);

    SendMassageChatGPT(ChatEvents &chat, AppScope &scope, QWidget *parent = nullptr);
    ~SendMassageChatGPT() override;

    void setState(const ChatState &state);

    int maxLinesTextField() const { return m_maxLinesTextField; }
    Qt::Alignment textAlign() const { return m_textAlign; }
    const QList<QColor> &waveColors() const { return m_waveColors; }
    const QList<int> &waveDurations() const { return m_waveDurations; }

    MessageField *field() const { return m_field; }
    IconsTap *bookButton() const { return m_book; }
    IconsTap *questionButton() const { return m_question; }
    IconsTap *micButton() const;
    IconsTap *keyboardButton() const { return m_keyboard; }
    IconsTap *sendButton() const { return m_send; }
    QWidget *recordingBar() const { return m_recordingBar; }
    QLabel *timeLabel() const { return m_time; }
    QLabel *statusLabel() const { return m_status; }
    QLabel *limitLabel() const { return m_limit; }
    MusicVisualizer *wave() const { return m_wave; }

    // The key handling around the field, for every press and release: caret correction for
    // right-to-left text, Shift+Enter to grow, Enter to send. True when the field must not edit.
    bool getEventKey(QKeyEvent *event);

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildRecordingBar();
    void applyTexts();
    void setMaxLines(int lines);
    void getTextAlign(const QString &text);
    void applyDirection();
    void placeRecordingBar();
    void onFieldTextChanged();
    void onControllerText(const QString &text);
    void onControllerSelection(int base, int extent);
    void onFieldCursor();
    void clearField();
    void send();

    ChatEvents &m_chat;
    AppScope &m_scope;
    QPointer<TextEditingController> m_controller;
    int m_maxLinesTextField = 1;
    Qt::Alignment m_textAlign = Qt::AlignLeft;
    QList<QColor> m_waveColors{Qt::black, Qt::black, Qt::black, Qt::black};
    QList<int> m_waveDurations{900, 700, 600, 800, 500};
    QSet<int> m_heldKeys;
    bool m_syncing = false;
    bool m_focusAsked = false;
    bool m_isRecordAudio = false;
    bool m_isPrepareAudio = false;

    IconsTap *m_book = nullptr;
    IconsTap *m_question = nullptr;
    MessageField *m_field;
    MicButton *m_mic;
    IconsTap *m_keyboard;
    IconsTap *m_send;
    QWidget *m_recordingBar = nullptr;
    QLabel *m_time = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_limit = nullptr;
    QWidget *m_panel = nullptr;
    MusicVisualizer *m_wave = nullptr;
};
