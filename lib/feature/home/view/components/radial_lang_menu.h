#pragma once
#include "bottom_app_bar_home.h"
#include "core/change_lang/change_lang_switcher.h"

#include <QAbstractButton>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>

class AppScope;

// One language of the radial menu: a small dark disc with the code in amber capitals.
class RadialLangItem : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int diameter = 36;
    RadialLangItem(AppScope &scope, const QString &code, QWidget *parent);
    QString code() const { return m_code; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AppScope &m_scope;
    QString m_code;
};

// The radial language menu in the bottom corner on the foot bar's start side (bottom right when the
// stored language is Arabic): the supported languages but the current one and Twi, on an arc of
// radius 50, opening and closing in 500 ms. Its own toggle is invisible; the switcher opens it.
class RadialLangMenu : public QWidget {
    Q_OBJECT
public:
    static constexpr int radius = 50;
    static constexpr int toggleSize = 25;
    static constexpr int animationMs = 500;
    // The toggle's centre from the corner: the centre of the foot bar's language switcher.
    static constexpr int insetX = BottomAppBarHome::sideMargin + ChangeLangSwitcher::radius + ChangeLangSwitcher::margin;
    static constexpr int insetY = BottomAppBarHome::barHeight / 2;
    static constexpr int side = insetX + radius + RadialLangItem::diameter;

    RadialLangMenu(AppScope &scope, std::function<void(const QString &)> onChoose, QWidget *parent);

    static QStringList offeredCodes(const QString &currentCode);
    bool anchoredRight() const;
    bool isOpen() const { return m_open; }
    QList<RadialLangItem *> items() const { return m_items; }
    QAbstractButton *toggleButton() const { return m_toggle; }
    QVariantAnimation &animation() { return m_animation; }

    void open();
    void close();
    void toggle();
    // Moves to its corner of the parent; the parent calls it when it is resized.
    void place();

protected:
    void changeEvent(QEvent *event) override;

private:
    void rebuildItems();
    void layoutItems(double progress);
    QPointF centre() const;

    AppScope &m_scope;
    std::function<void(const QString &)> m_onChoose;
    QAbstractButton *m_toggle;
    QList<RadialLangItem *> m_items;
    QVariantAnimation m_animation;
    bool m_open = false;
    QString m_builtFor;
};
