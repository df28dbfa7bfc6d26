#pragma once
#include <QAbstractButton>
#include <functional>

class AppScope;

// Round button with the stored interface language code; opens the language menu.
class ChangeLangSwitcher : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int radius = 20;
    static constexpr int margin = 5;
    // openMenu: the radial language menu's opener, if the screen has one; onTap runs after it.
    ChangeLangSwitcher(AppScope &scope, std::function<void()> openMenu = {}, std::function<void()> onTap = {},
                       QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QString code() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void describe();

    AppScope &m_scope;
    std::function<void()> m_openMenu;
    std::function<void()> m_onTap;
};
