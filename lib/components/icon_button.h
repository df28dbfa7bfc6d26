/*
 * Declares a fixed-size icon button that hands its clicks to a callback and tracks hover for its
 * own painting.
 */
#pragma once
#include "app_icon.h"

#include <QAbstractButton>
#include <functional>

// An icon drawn in white; a tap runs onPressed.
class CustomIconButton : public QAbstractButton {
    Q_OBJECT
public:
    // The clickable side; the centred icon leaves 9 units free all round.
    static constexpr int side = 40;
    static constexpr int iconSize = 22;
    CustomIconButton(AppIcon icon, std::function<void()> onPressed, QWidget *parent = nullptr);
    AppIcon icon() const { return m_icon; }
    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    AppIcon m_icon;
    // May be empty; a click then does nothing.
    std::function<void()> m_onPressed;
    bool m_hovered = false;
};
