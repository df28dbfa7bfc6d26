#pragma once
#include <QWidget>
#include <functional>

class AppScope;
class ChatIconButton;
class QLabel;
class SettingsButton;
class SvgImage;
class WindowsButton;

// The chat screen's top bar: back arrow, the assistant mark with the mode title, the history button, Settings,
// the window buttons.
class AppBarChatGpt : public QWidget {
    Q_OBJECT
public:
    static constexpr int barHeight = 38;
    static constexpr int preferredHeight = 70;
    AppBarChatGpt(AppScope &scope, bool isPrivate, std::function<void()> onBack, QWidget *parent = nullptr);

    bool isPrivate() const { return m_isPrivate; }
    ChatIconButton *backButton() const { return m_back; }
    QLabel *title() const { return m_title; }
    WindowsButton *windowsButton() const { return m_windows; }
    SettingsButton *settingsButton() const { return m_settings; }
    // Opens and closes the panel of past conversations.
    ChatIconButton *historyButton() const { return m_history; }
    QString titleText() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyTexts();

    AppScope &m_scope;
    bool m_isPrivate;
    ChatIconButton *m_back;
    SvgImage *m_mark;
    QLabel *m_title;
    WindowsButton *m_windows;
    SettingsButton *m_settings;
    ChatIconButton *m_history;
};

// The bar's black shadow, laid over the top of the body.
class AppBarShadow : public QWidget {
    Q_OBJECT
public:
    static constexpr int blur = 10;
    explicit AppBarShadow(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
