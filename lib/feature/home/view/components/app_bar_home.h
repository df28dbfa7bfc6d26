#pragma once
#include <QWidget>

class AppScope;
class SvgImage;
class WindowsButton;

// The product logo at the left of the home screen's top bar.
class IconWithTitle : public QWidget {
    Q_OBJECT
public:
    static constexpr int logoWidth = 120;
    explicit IconWithTitle(AppScope &scope, QWidget *parent = nullptr);
};

// The home screen's top bar: logo left, window buttons right, in every language.
class AppBarHome : public QWidget {
    Q_OBJECT
public:
    static constexpr int barHeight = 45;
    explicit AppBarHome(AppScope &scope, QWidget *parent = nullptr);
    IconWithTitle *logo() const { return m_logo; }
    WindowsButton *windowsButton() const { return m_buttons; }

private:
    IconWithTitle *m_logo;
    WindowsButton *m_buttons;
};
