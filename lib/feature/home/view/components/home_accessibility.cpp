/*
 * Gives assistive technology an interface for the cards, the category pop-up and its entries. The
 * factory picks a role by class name and binds the press action to the same method that a click
 * runs, so both paths behave alike.
 */
#include "home_accessibility.h"

#include "card_section.h"
#include "popup_menu_item_root.h"

#include <QAccessibleWidget>
#include <functional>

namespace {

// A widget of ours that acts when pressed, with the role it plays.
class PressableAccessible : public QAccessibleWidget {
public:
    PressableAccessible(QWidget *widget, QAccessible::Role role, std::function<void()> press)
        : QAccessibleWidget(widget, role), m_press(std::move(press))
    {
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &actionName) override
    {
        // Called without a check, so an interface must be created with a callable press; the
        // factory passes a lambda in both cases.
        if (actionName == pressAction())
            m_press();
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.focusable = true;
        return s;
    }

private:
    std::function<void()> m_press;
};

QAccessibleInterface *homeFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("PopupMenuItemRoot")) {
        auto *entry = static_cast<PopupMenuItemRoot *>(object);
        // The plain pointer is enough, because Qt drops an accessible interface when its object is
        // destroyed.
        return new PressableAccessible(entry, QAccessible::MenuItem, [entry] { entry->choose(); });
    }
    if (className == QLatin1String("CardSection")) {
        auto *card = static_cast<CardSection *>(object);
        return new PressableAccessible(card, QAccessible::Button, [card] { card->tap(); });
    }
    if (className == QLatin1String("CategoryPopup"))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::PopupMenu);
    // Leaves other classes to the remaining factories.
    return nullptr;
}

} // namespace

void installHomeAccessibility()
{
    // The initialiser runs on the first call only, although each card and pop-up calls this
    // function.
    static const bool installed = [] {
        QAccessible::installFactory(homeFactory);
        return true;
    }();
    Q_UNUSED(installed);
}
