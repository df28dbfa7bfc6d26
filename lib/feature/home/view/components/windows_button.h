#pragma once
#include <QWidget>

class AppScope;
class CustomIconButton;

// Minimize and close for a frameless window. isLtr keeps them left to right in every language;
// otherwise they follow the interface's reading direction.
class WindowsButton : public QWidget {
    Q_OBJECT
public:
    WindowsButton(AppScope &scope, bool isLtr, QWidget *parent = nullptr);
    bool isLtr() const { return m_isLtr; }
    CustomIconButton *minimizeButton() const { return m_minimize; }
    CustomIconButton *closeButton() const { return m_close; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyTexts();

    AppScope &m_scope;
    bool m_isLtr;
    CustomIconButton *m_minimize;
    CustomIconButton *m_close;
};
