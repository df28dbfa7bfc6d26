#pragma once
#include <QAbstractButton>

class AppScope;

// The gear that opens Settings, named "Settings" for screen readers and as its tooltip in the interface
// language. `round`: a dark disc with an amber gear, like the home foot bar's About button; otherwise a
// white gear on the bar, like the chat screen's other top-bar glyphs.
class SettingsButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int roundRadius = 20;
    static constexpr int margin = 5;
    static constexpr int plainSide = 34;
    SettingsButton(AppScope &scope, bool round, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void applyTexts();

    AppScope &m_scope;
    bool m_round;
    bool m_hovered = false;
};
