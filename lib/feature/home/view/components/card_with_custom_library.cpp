/*
 * Combines the smart-assistant card with a round button that opens the category pop-up.
 * setCategories decides whether the button is visible, and openPopup builds a new pop-up from the
 * stored names each time, passing it the choice callback. Sizes follow from m_width: placeChildren
 * has to run after each change of it.
 */
#include "card_with_custom_library.h"

#include "app_scope.h"
#include "card_section.h"
#include "components/app_icon.h"
#include "popup_menu_item_root.h"

#include <QEvent>
#include <QPainter>
#include <QScreen>

CategoryMenuButton::CategoryMenuButton(QWidget *parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("categoryMenuButton"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(side, side);
}

void CategoryMenuButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (hasFocus() || isDown()) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, isDown() ? 60 : 35));
        p.drawEllipse(QRectF(rect()));
    }
    paintAppIcon(p, AppIcon::arrowForward, QRectF(rect()).adjusted(4, 4, -4, -4), QColor(0xFFFBA919));
}

CardWithCustomLibrary::CardWithCustomLibrary(AppScope &scope, double width, std::function<void()> onTap,
                                             std::function<void(const QString &)> onChooseCategory, QWidget *parent)
    : QWidget(parent), m_scope(scope), m_width(width), m_onChooseCategory(std::move(onChooseCategory))
{
    setObjectName(QStringLiteral("cardWithCustomLibrary"));
    m_card = new CardSection(scope, scope.appAssets().images.iconLight, scope.langKey().smartAssistant(),
                             std::move(onTap), width, 1.22 * width, 35, this);
    m_card->setObjectName(QStringLiteral("smartAssistantCard"));
    m_menuButton = new CategoryMenuButton(this);
    m_menuButton->setAccessibleName(scope.langKey().smartAssistant());
    // Stays hidden until setCategories brings at least one name.
    m_menuButton->hide();
    connect(m_menuButton, &QAbstractButton::clicked, this, &CardWithCustomLibrary::openPopup);
    placeChildren();
}

void CardWithCustomLibrary::setCardWidth(double width)
{
    m_width = width;
    m_card->setCardWidth(width, 1.22 * width);
    placeChildren();
}

void CardWithCustomLibrary::setTitle(const QString &title)
{
    m_card->setTitle(title);
}

void CardWithCustomLibrary::setCategories(const QStringList &names)
{
    // An unchanged list returns early, so an open pop-up is not closed for nothing.
    if (names == m_categories)
        return;
    m_categories = names;
    m_menuButton->setVisible(!names.isEmpty());
    // The open pop-up was built from the old names.
    if (m_popup)
        m_popup->close();
}

void CardWithCustomLibrary::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        m_menuButton->setAccessibleName(m_scope.langKey().smartAssistant());
    QWidget::changeEvent(event);
}

void CardWithCustomLibrary::placeChildren()
{
    // For a width of 400 this is 400 x 540: the card, 488 high, starts at 20 and ends at 508,
    // leaving 32 px below it.
    setFixedSize(qRound(m_width), qRound(1.3 * m_width) + topGap);
    m_card->move(0, topGap);
    // Over the card's top-right corner, reaching into the gap above it.
    m_menuButton->move(width() - CategoryMenuButton::side, 0);
    // The button overlaps the card and must be above it to be seen whole and get the clicks.
    m_menuButton->raise();
}

void CardWithCustomLibrary::openPopup()
{
    if (m_categories.isEmpty())
        return;
    if (m_popup)
        m_popup->close();
    auto *popup = new CategoryPopup(m_scope, m_categories, m_onChooseCategory, this);
    m_popup = popup;
    const QRect window = this->window()->geometry();
    // The height must be settled before the position, as the clamping below uses the pop-up's
    // final size. The 16 px are the 8 px kept free above and below.
    popup->fitHeight(window.height() - 16);
    // In global coordinates, because the pop-up is a window of its own. QRect::right() is left +
    // width - 1, hence the + 1 below.
    const QRect button(m_menuButton->mapToGlobal(QPoint(0, 0)), m_menuButton->size());
    // 90 to the right of the button: its left edge in a left-to-right language, its right edge otherwise.
    int x = layoutDirection() == Qt::RightToLeft ? button.right() + 1 + popupOffset - popup->width()
                                                 : button.left() + popupOffset;
    int y = button.top();
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow. With a window from 0 to 299 and a pop-up 400 wide the bound would be -109; it
    // becomes 8, and the pop-up starts at 8.
    x = std::clamp(x, window.left() + 8, std::max(window.left() + 8, window.right() - 8 - popup->width()));
    y = std::clamp(y, window.top() + 8, std::max(window.top() + 8, window.bottom() - 8 - popup->height()));
    popup->move(x, y);
    popup->show();
}
