/*
 * Lays out a round language menu on a quarter arc around an unseen toggle and animates it in and
 * out. A click or a call to open() or close() sets m_open and starts the animation; its values
 * feed layoutItems, which moves the discs, shows or hides them and reshapes the widget's mask. The
 * stored language picks both the discs on offer and the corner, so a language change rebuilds and
 * repositions everything. Choosing a disc starts the closing run first and then hands its code to
 * the callback.
 */
#include "radial_lang_menu.h"

#include "app_scope.h"
#include "config/app_controller/storg/app_storg.h"
#include "core/custom_text/app_text.h"

#include <QEvent>
#include <QPainter>
#include <QRegion>
#include <QtMath>

namespace {

// Transparent, but still a button: a tap in the corner opens or closes the menu.
class InvisibleToggle : public QAbstractButton {
public:
    // NoFocus keeps a button nobody can see out of the Tab order. The empty paintEvent is still
    // needed, because QAbstractButton leaves it pure virtual.
    explicit InvisibleToggle(QWidget *parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("radialMenuToggle"));
        setFocusPolicy(Qt::NoFocus);
        setFixedSize(RadialLangMenu::toggleSize, RadialLangMenu::toggleSize);
    }

protected:
    void paintEvent(QPaintEvent *) override {}
};

} // namespace

RadialLangItem::RadialLangItem(AppScope &scope, const QString &code, QWidget *parent)
    : QAbstractButton(parent), m_scope(scope), m_code(code)
{
    setObjectName(QStringLiteral("radialLangItem"));
    setAccessibleName(code.toUpper());
    setText(code.toUpper());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(diameter, diameter);
}

void RadialLangItem::paintEvent(QPaintEvent *)
{
    // The disc is inset by 1 pixel on each side, 34 of the 36 pixels, so the 1.5 pixel focus
    // outline, half of which falls outside the path, is not cut off at the widget's edge.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(hasFocus() ? QPen(QColor(Qt::white), 1.5) : Qt::NoPen);
    p.setBrush(QColor(isDown() ? 0xFF555555 : 0xFF3F3F3F));
    p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    QFont f = font();
    f.setFamilies({AppText::languageFamily(m_scope)});
    f.setPixelSize(15);
    p.setFont(f);
    p.setPen(QColor(0xFFFBA919));
    p.drawText(rect(), Qt::AlignCenter, text());
}

RadialLangMenu::RadialLangMenu(AppScope &scope, std::function<void(const QString &)> onChoose, QWidget *parent)
    : QWidget(parent), m_scope(scope), m_onChoose(std::move(onChoose)), m_toggle(new InvisibleToggle(this))
{
    setObjectName(QStringLiteral("radialLangMenu"));
    setLayoutDirection(Qt::LeftToRight); // placed by absolute corner, not by reading direction
    setFixedSize(side, side);
    connect(m_toggle, &QAbstractButton::clicked, this, &RadialLangMenu::toggle);
    m_animation.setDuration(animationMs);
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    connect(&m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { layoutItems(value.toDouble()); });
    // Settles the discs on the exact end position of the state last asked for, whatever the last
    // animated value was.
    connect(&m_animation, &QVariantAnimation::finished, this, [this] { layoutItems(m_open ? 1.0 : 0.0); });
    m_toggle->setAccessibleName(scope.langKey().changeLanguage());
    rebuildItems();
    place();
}

// Keeps the fixed order ar, en, tr and drops the current one: "ar" gives en and tr. A code outside
// the list removes nothing, so all three are offered.
QStringList RadialLangMenu::offeredCodes(const QString &currentCode)
{
    QStringList codes;
    for (const QString &code : {QStringLiteral("ar"), QStringLiteral("en"), QStringLiteral("tr")}) {
        if (code != currentCode)
            codes << code;
    }
    return codes;
}

// Read from storage at each call instead of cached, so the next place() or layoutItems() follows a
// changed language.
bool RadialLangMenu::anchoredRight() const
{
    return m_scope.appStorg().getLang() == QLatin1String("ar");
}

QPointF RadialLangMenu::centre() const
{
    return anchoredRight() ? QPointF(side - insetX, side - insetY) : QPointF(insetX, side - insetY);
}

// Needs a parent to measure against and does nothing without one. It raises the menu above its
// siblings and centres the toggle on centre(), which is in the menu's own coordinates.
void RadialLangMenu::place()
{
    QWidget *host = parentWidget();
    if (!host)
        return;
    move(anchoredRight() ? host->width() - side : 0, host->height() - side);
    raise();
    QRectF toggle(0, 0, toggleSize, toggleSize);
    toggle.moveCenter(centre());
    m_toggle->move(toggle.topLeft().toPoint());
    // A resize during the animation keeps the discs at their current progress instead of snapping
    // them to an end.
    layoutItems(m_animation.state() == QAbstractAnimation::Running ? m_animation.currentValue().toDouble()
                                                                   : (m_open ? 1.0 : 0.0));
}

void RadialLangMenu::rebuildItems()
{
    const QString current = m_scope.appStorg().getLang();
    // Discs built for the same language are kept, so repeated calls cost little. This return also
    // skips place(), which is why changeEvent calls it itself.
    if (current == m_builtFor && !m_items.isEmpty())
        return;
    m_builtFor = current;
    // Rebuilt from inside an item's own click (a language change): the old items go once it returns.
    for (RadialLangItem *item : std::as_const(m_items)) {
        item->hide();
        item->deleteLater();
    }
    m_items.clear();
    for (const QString &code : offeredCodes(current)) {
        auto *item = new RadialLangItem(m_scope, code, this);
        // The code is captured by value. Because close() comes first, discs rebuilt by a language
        // change in the callback join the closing run.
        connect(item, &QAbstractButton::clicked, this, [this, code] {
            close();
            if (m_onChoose)
                m_onChoose(code);
        });
        m_items << item;
    }
    place();
}

void RadialLangMenu::layoutItems(double progress)
{
    // The arc runs from the side away from the corner up to straight above it.
    const bool right = anchoredRight();
    // Qt's y axis points down, so 270 degrees is straight up, 180 is left and 360 is right. On the
    // right side two discs stand at 180 and 270 degrees, three at 180, 225 and 270.
    const double startDeg = right ? 180 : 270;
    const double endDeg = right ? 270 : 360;
    const int n = int(m_items.size());
    QRegion mask(m_toggle->geometry(), QRegion::Ellipse);
    for (int i = 0; i < n; ++i) {
        // A single disc takes the start angle, which avoids dividing by zero.
        const double deg = n == 1 ? startDeg : startDeg + (endDeg - startDeg) * i / (n - 1);
        const double rad = qDegreesToRadians(deg);
        const QPointF at = centre() + progress * radius * QPointF(std::cos(rad), std::sin(rad));
        RadialLangItem *item = m_items[i];
        QRectF box(0, 0, RadialLangItem::diameter, RadialLangItem::diameter);
        box.moveCenter(at);
        item->move(box.topLeft().toPoint());
        // Near zero the discs would lie stacked on the toggle; hiding them also takes them out of
        // the Tab order.
        item->setVisible(progress > 0.02);
        if (item->isVisible())
            mask += QRegion(item->geometry(), QRegion::Ellipse);
    }
    // Only the toggle and the items take the mouse; the foot bar below stays reachable.
    setMask(mask);
}

void RadialLangMenu::open()
{
    // Comes before the m_open check, so a stored language that changed without an event is still
    // picked up.
    rebuildItems();
    if (m_open)
        return;
    m_open = true;
    m_animation.stop();
    m_animation.setDirection(QAbstractAnimation::Forward);
    // OutBack runs past 1.0 before settling, so the discs briefly swing out beyond the radius of
    // 50.
    m_animation.setEasingCurve(QEasingCurve::OutBack);
    m_animation.start();
}

void RadialLangMenu::close()
{
    if (!m_open)
        return;
    m_open = false;
    m_animation.stop();
    m_animation.setDirection(QAbstractAnimation::Backward);
    // Played backward, the cubic curve pulls the discs in fast and then slows: halfway through,
    // progress is 0.125, about 6 pixels from the centre.
    m_animation.setEasingCurve(QEasingCurve::InCubic);
    m_animation.start();
}

void RadialLangMenu::toggle()
{
    if (m_open)
        close();
    else
        open();
}

void RadialLangMenu::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        m_toggle->setAccessibleName(m_scope.langKey().changeLanguage());
        rebuildItems();
        place();
    }
    QWidget::changeEvent(event);
}
