/*
 * Styles a fixed-size push button with a style sheet for its normal, hovered and pressed looks,
 * and adds a soft shadow.
 */
#include "dialog_text_button.h"

#include <QGraphicsDropShadowEffect>

DialogTextButton::DialogTextButton(QWidget *parent) : QPushButton(parent)
{
    setFixedSize(buttonSize);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("QPushButton { background: #1e1e1e; color: white; border: none; border-radius: 4px; }"
                                 "QPushButton:hover { background: #333333; }"
                                 "QPushButton:pressed { background: #111111; }"));
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(6);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 140));
    // The button takes ownership of the effect and deletes it with itself.
    setGraphicsEffect(shadow);
}
