/*
 * Draws the gear button in its round or plain form and keeps its name and tooltip in the interface
 * language. Hover events only store a flag and ask for a repaint; `paintEvent` then picks the
 * colours from that flag and the pressed and focus states. Clicking is left to `QAbstractButton`.
 */
#include "settings_button.h"

#include "app_scope.h"
#include "components/app_icon.h"

#include <QEvent>
#include <QPainter>

SettingsButton::SettingsButton(AppScope &scope, bool round, QWidget *parent)
    : QAbstractButton(parent), m_scope(scope), m_round(round)
{
    setObjectName(QStringLiteral("settingsButton"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The size depends on `m_round`, which the initialiser list has already set.
    setFixedSize(sizeHint());
    applyTexts();
}

QSize SettingsButton::sizeHint() const
{
    // With a radius of 20 and a margin of 5 this gives a square of 50 pixels.
    if (m_round)
        return {2 * (roundRadius + margin), 2 * (roundRadius + margin)};
    return {plainSide, plainSide};
}

void SettingsButton::applyTexts()
{
    setAccessibleName(m_scope.langKey().settings());
    setToolTip(m_scope.langKey().settings());
}

void SettingsButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        applyTexts();
    QAbstractButton::changeEvent(event);
}

void SettingsButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SettingsButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void SettingsButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_round) {
        // Inside the 50 pixel square this leaves a disc of 40, and the margin gives the focus ring
        // room to reach past the disc's edge.
        const QRectF circle = QRectF(rect()).adjusted(margin, margin, -margin, -margin);
        p.setPen(hasFocus() ? QPen(QColor(Qt::white), 2) : Qt::NoPen);
        // Pressed takes precedence over hovered, since the pointer is normally over the button
        // during a press.
        p.setBrush(QColor(isDown() ? 0xFF555555 : (m_hovered ? 0xFF4A4A4A : 0xFF3F3F3F)));
        p.drawEllipse(circle);
        paintAppIcon(p, AppIcon::gear, circle.adjusted(9, 9, -9, -9), QColor(0xFFFBA919));
        return;
    }
    if (m_hovered || isDown() || hasFocus()) {
        p.setPen(Qt::NoPen);
        // Pressing doubles the opacity of the highlight, from 30 to 60.
        p.setBrush(QColor(255, 255, 255, isDown() ? 60 : 30));
        p.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
    }
    // The 34 pixel button leaves the gear a square of 18.
    paintAppIcon(p, AppIcon::gear, QRectF(rect()).adjusted(8, 8, -8, -8), Qt::white);
}
