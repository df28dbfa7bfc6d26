/*
 * Declares the smart-assistant card and its category button. The outer widget owns the card, the
 * button and the pop-up as child widgets, and keeps the names and the callback from which each
 * pop-up is built.
 */
#pragma once
#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <functional>

class AppScope;
class CardSection;
#include "popup_menu_item_root.h"

// The category-menu button: an amber round arrow.
class CategoryMenuButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int side = 80;
    explicit CategoryMenuButton(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The smart-assistant card, with the library's categories in a pop-up over its top-right corner.
class CardWithCustomLibrary : public QWidget {
    Q_OBJECT
public:
    // Room above the card into which the menu button reaches.
    static constexpr int topGap = 20;
    static constexpr int popupOffset = 90;

    CardWithCustomLibrary(AppScope &scope, double width, std::function<void()> onTap,
                          std::function<void(const QString &)> onChooseCategory, QWidget *parent = nullptr);

    void setCardWidth(double width);
    void setCategories(const QStringList &names);
    void setTitle(const QString &title);
    CardSection *card() const { return m_card; }
    CategoryMenuButton *menuButton() const { return m_menuButton; }
    // Null before the first opening and again once a closed pop-up has been deleted.
    CategoryPopup *popup() const { return m_popup; }
    void openPopup();

protected:
    void changeEvent(QEvent *event) override;

private:
    void placeChildren();

    AppScope &m_scope;
    double m_width;
    CardSection *m_card;
    CategoryMenuButton *m_menuButton;
    QStringList m_categories;
    std::function<void(const QString &)> m_onChooseCategory;
    // A QPointer, because the pop-up deletes itself on closing and would leave a plain pointer
    // dangling.
    QPointer<CategoryPopup> m_popup;
};
