/*
 * Draws a round button showing the stored language code and runs the screen's callbacks when it is
 * clicked. A state change of the app controller refreshes the code, while Qt's LanguageChange
 * event refreshes the translated name for screen readers. The button keeps a reference to the
 * scope, which must outlive it.
 */
#include "change_lang_switcher.h"

#include "app_scope.h"
#include "config/app_controller/add_controller_cubit.h"
#include "config/app_controller/storg/app_storg.h"

#include <QPainter>

ChangeLangSwitcher::ChangeLangSwitcher(AppScope &scope, std::function<void()> openMenu, std::function<void()> onTap,
                                       QWidget *parent)
    : QAbstractButton(parent), m_scope(scope), m_openMenu(std::move(openMenu)), m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("changeLangSwitcher"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setLayoutDirection(Qt::LeftToRight);
    describe();
    connect(&scope.appController(), &AppControllerCubit::stateChanged, this, [this](const AppControllerState &state) {
        // Uses the code carried by the signal, because the store may not hold the new one yet.
        setAccessibleDescription(state.locale.toUpper());
        update(); // painted after the store has the new code
    });
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Both callbacks are optional, and calling an empty std::function would throw.
        if (m_openMenu)
            m_openMenu();
        if (m_onTap)
            m_onTap();
    });
}

QString ChangeLangSwitcher::code() const
{
    return m_scope.appStorg().getLang().toUpper();
}

QSize ChangeLangSwitcher::sizeHint() const
{
    // 2 * (20 + 5) makes a 50-pixel square, and paintEvent() takes the margin off again for a
    // 40-pixel circle.
    const int side = 2 * (radius + margin);
    return {side, side};
}

void ChangeLangSwitcher::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle = QRectF(rect()).adjusted(margin, margin, -margin, -margin);
    // The white outline is the only sign of keyboard focus, as the button paints itself entirely.
    p.setPen(hasFocus() ? QPen(QColor(0xFF, 0xFF, 0xFF), 2) : Qt::NoPen);
    p.setBrush(QColor(0xFF3F3F3F));
    p.drawEllipse(circle);
    p.setPen(QColor(0xFFFBA919));
    QFont f = font();
    f.setBold(true);
    f.setPixelSize(14);
    p.setFont(f);
    p.drawText(circle, Qt::AlignCenter, code());
}

void ChangeLangSwitcher::describe()
{
    // Set again on each language change, since accessible texts are stored as plain strings.
    setAccessibleName(m_scope.langKey().changeLanguage());
    setAccessibleDescription(code());
}

void ChangeLangSwitcher::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        describe();
    QAbstractButton::changeEvent(event);
}
