#pragma once
#include <QAbstractButton>
#include <QWidget>
#include <functional>

class AppScope;
class ChangeLangSwitcher;
class QLabel;
class SettingsButton;

// The round About button of the foot bar.
class AboutButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int radius = 20;
    static constexpr int margin = 5;
    explicit AboutButton(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {2 * (radius + margin), 2 * (radius + margin)}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The foot bar: language switcher, About and Settings buttons, the maker's address, the rights notice and year.
class BottomAppBarHome : public QWidget {
    Q_OBJECT
public:
    static constexpr int barHeight = 50;
    static constexpr int aboutGap = 50;
    static constexpr int sideMargin = 12;
    // openLangMenu: opens the radial language menu.
    BottomAppBarHome(AppScope &scope, std::function<void()> openLangMenu, std::function<void()> onAbout,
                     QWidget *parent = nullptr);

    ChangeLangSwitcher *switcher() const { return m_switcher; }
    AboutButton *aboutButton() const { return m_about; }
    SettingsButton *settingsButton() const { return m_settings; }
    QLabel *webAddress() const { return m_webAddress; }
    QLabel *rightsNotice() const { return m_rights; }
    static QString rightsLine(const QString &notice, int year);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    AppScope &m_scope;
    ChangeLangSwitcher *m_switcher;
    AboutButton *m_about;
    SettingsButton *m_settings;
    QLabel *m_webAddress;
    QLabel *m_rights;
};
