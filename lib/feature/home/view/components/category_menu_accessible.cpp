/*
 * Supplies Qt's accessibility layer with interfaces for the category pop-up and its entries. Once
 * installed, the factory is called by Qt with a class name and picks the interface by it; the
 * press action of an entry ends in its choose method.
 */
#include "category_menu_accessible.h"

#include "popup_menu_item_root.h"

#include <QAccessibleWidget>

namespace {

class CategoryEntryAccessible : public QAccessibleWidget {
public:
    explicit CategoryEntryAccessible(PopupMenuItemRoot *entry) : QAccessibleWidget(entry, QAccessible::MenuItem) {}

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &actionName) override
    {
        if (actionName == pressAction())
            static_cast<PopupMenuItemRoot *>(widget())->choose();
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.focusable = true;
        return s;
    }
};

QAccessibleInterface *categoryMenuFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("PopupMenuItemRoot"))
        return new CategoryEntryAccessible(static_cast<PopupMenuItemRoot *>(object));
    if (className == QLatin1String("CategoryPopup"))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::PopupMenu);
    // Null means the class is not handled here, so Qt can turn to other factories.
    return nullptr;
}

} // namespace

void installCategoryMenuAccessibility()
{
    // A local static is initialised once, so further calls do not register the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(categoryMenuFactory);
        return true;
    }();
    Q_UNUSED(installed);
}
