/*
 * Places the two assistant cards side by side and turns a tap or a chosen category into the
 * argument map given to the request callback. Each resize goes through place, which sets the card
 * widths first and then the positions that depend on them. A language change renews the titles,
 * and a change of direction only places the cards again.
 */
#include "cards_home.h"

#include "app_scope.h"
#include "card_section.h"
#include "card_with_custom_library.h"

#include <QEvent>

CardsHome::CardsHome(AppScope &scope, std::function<void(const QVariantMap &)> request, QWidget *parent)
    : QWidget(parent), m_scope(scope)
{
    setObjectName(QStringLiteral("cardsHome"));
    // Only a starting width; resizeEvent replaces it with one taken from the real size.
    const double w = cardWidthFor(width());
    m_smart = new CardWithCustomLibrary(
        scope, w,
        [request] {
            request({{QStringLiteral("isPrivate"), false}, {QStringLiteral("isCustomLibrary"), false}});
        },
        [request](const QString &name) {
            request({{QStringLiteral("isPrivate"), false},
                     {QStringLiteral("isCustomLibrary"), true},
                     {QStringLiteral("massageCustomLibrary"), name}});
        },
        this);
    m_private = new CardSection(
        scope, scope.appAssets().images.iconYellow, scope.langKey().privateAssistant(),
        [request] {
            request({{QStringLiteral("isPrivate"), true}, {QStringLiteral("isCustomLibrary"), false}});
        },
        w, std::nullopt, 35, this);
    m_private->setObjectName(QStringLiteral("privateAssistantCard"));
    // Without this the category button, created earlier, would come between the two cards in the
    // tab order.
    setTabOrder(m_smart->card(), m_private);
}

void CardsHome::setCategories(const QStringList &names)
{
    m_smart->setCategories(names);
}

void CardsHome::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void CardsHome::place()
{
    const double w = cardWidthFor(width());
    m_smart->setCardWidth(w);
    m_private->setCardWidth(w, std::nullopt);
    // Equal space before, between and after the cards; the first card sits at the start edge's side.
    const int gap = std::max(0, (width() - m_smart->width() - m_private->width()) / 3);
    // At a width of 1400 both cards are 400 wide and the gap is 200. Left to right they start at
    // 200 and 800; right to left the first starts at 800 and the second at 200.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int firstX = rtl ? width() - gap - m_smart->width() : gap;
    const int secondX = rtl ? firstX - gap - m_private->width() : firstX + m_smart->width() + gap;
    // Each card is centred by its own height, as the first is taller than the second.
    m_smart->move(firstX, (height() - m_smart->height()) / 2);
    m_private->move(secondX, (height() - m_private->height()) / 2);
}

void CardsHome::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        m_smart->setTitle(m_scope.langKey().smartAssistant());
        m_private->setTitle(m_scope.langKey().privateAssistant());
    } else if (event->type() == QEvent::LayoutDirectionChange) {
        // A change of direction brings no resize, so the cards are swapped here.
        place();
    }
    QWidget::changeEvent(event);
}
