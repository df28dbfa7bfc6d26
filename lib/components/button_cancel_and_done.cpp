/*
 * Wraps a styled push button in a margin and passes its clicks to the given action. The font is
 * set at construction and again on each language change, because its family depends on the scope's
 * language.
 */
#include "button_cancel_and_done.h"

#include "core/custom_text/app_text.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>

ButtonCancelAndDone::ButtonCancelAndDone(AppScope &scope, const QString &label, std::function<void()> action,
                                         std::optional<double> labelSize, QWidget *parent)
    : QWidget(parent), m_scope(scope), m_button(new QPushButton(label, this)), m_labelSize(labelSize.value_or(15))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addWidget(m_button);
    m_button->setFixedSize(buttonSize);
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->setStyleSheet(QStringLiteral(
        "QPushButton { background: #1E1E1E; color: white; border: none; border-radius: 4px; }"
        "QPushButton:hover { background: #2E2E2E; }"
        "QPushButton:pressed { background: #3A3A3A; }"
        "QPushButton:focus { border: 1px solid #FBA919; }"));
    // The shadow reaches 6 units of blur plus 2 of offset below the button, exactly the 8 units of
    // margin, so it is not clipped.
    auto *shadow = new QGraphicsDropShadowEffect(m_button);
    shadow->setBlurRadius(6);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 140));
    m_button->setGraphicsEffect(shadow);
    applyFont();
    // An empty action is allowed and makes the click do nothing.
    connect(m_button, &QPushButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
}

void ButtonCancelAndDone::applyFont()
{
    QFont f = m_button->font();
    f.setFamilies({AppText::languageFamily(m_scope)});
    // Pixel sizes are whole numbers, so a label size of 14.5 becomes 15.
    f.setPixelSize(qRound(m_labelSize));
    m_button->setFont(f);
}

void ButtonCancelAndDone::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        applyFont();
    QWidget::changeEvent(event);
}
