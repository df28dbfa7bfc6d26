/*
 * Implements the category pop-up and its entries. The pop-up fills a scroll area with one entry
 * per name and keeps them in m_entries, in order, for moving the focus by keyboard. Mouse, keys
 * and assistive technology all reach an entry's choose, whose callback closes the pop-up and then
 * reports the name. An entry sees a key first, asks the pop-up to move the focus, and passes on
 * what neither has used. The caller is expected to call fitHeight before showing the pop-up, as
 * the constructor sets no size.
 */
#include "popup_menu_item_root.h"

#include "app_scope.h"
#include "home_accessibility.h"
#include "components/app_icon.h"
#include "config/extension/context_extension.h"
#include "core/custom_text/app_text.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
const QColor amber(0xFFFBA919);
constexpr int nameSize = 25;
constexpr int iconSize = 35;
constexpr int padding = 12;
} // namespace

PopupMenuItemRoot::PopupMenuItemRoot(AppScope &scope, const QString &name, bool isLast,
                                     std::function<void()> onChoose, QWidget *parent)
    : QWidget(parent), m_scope(scope), m_name(name), m_isLast(isLast), m_onChoose(std::move(onChoose))
{
    setObjectName(QStringLiteral("popupMenuItemRoot"));
    setAccessibleName(name);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(sizeHint());
}

QSize PopupMenuItemRoot::sizeHint() const
{
    // Entries other than the last are one pixel taller, to hold the divider.
    return {entrySize.width(), entrySize.height() + (m_isLast ? 0 : 1)};
}

void PopupMenuItemRoot::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF entry(0, 0, entrySize.width(), entrySize.height());
    const bool highlighted = m_isEnter || hasFocus();
    if (highlighted) {
        p.setPen(Qt::NoPen);
        p.setBrush(amber);
        p.drawRoundedRect(entry, 10, 10);
    }
    const bool arabic = ContextExtension(m_scope).isArabicLang();
    // The name first, then the arrow, in the reading direction.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    QRectF iconBox(0, 0, iconSize, iconSize);
    // The centre lies 12 + 17.5 = 29.5 px from the edge where reading ends: the left one right to
    // left, otherwise the right one.
    iconBox.moveCenter(QPointF(rtl ? padding + iconSize / 2.0 : entry.width() - padding - iconSize / 2.0,
                               entry.center().y()));
    paintAppIcon(p, arabic ? AppIcon::arrowBack : AppIcon::arrowForward, iconBox,
                 highlighted ? QColor(Qt::white) : amber);

    QFont f = font();
    f.setFamilies({AppText::languageFamily(m_scope)});
    f.setPixelSize(nameSize);
    // Keeps 35 + 2 * 12 = 59 px free on the arrow's side and 12 on the other. The font then
    // shrinks from 25 px by single pixels, down to 10 at the least, even if the name is still too
    // wide.
    const QRectF textBox = rtl ? entry.adjusted(iconSize + 2 * padding, 0, -padding, 0)
                               : entry.adjusted(padding, 0, -(iconSize + 2 * padding), 0);
    // Long names shrink rather than being cut.
    for (int size = nameSize; size > 10 && QFontMetricsF(f).horizontalAdvance(m_name) > textBox.width(); --size)
        f.setPixelSize(size - 1);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(textBox, Qt::AlignCenter, m_name);

    // Drawn in the extra pixel row below the entry, so the highlight does not cover it.
    if (!m_isLast)
        p.fillRect(QRectF(dividerInset, entrySize.height(), entry.width() - 2 * dividerInset, 1), amber);
}

void PopupMenuItemRoot::enterEvent(QEnterEvent *event)
{
    m_isEnter = true;
    update();
    QWidget::enterEvent(event);
}

void PopupMenuItemRoot::leaveEvent(QEvent *event)
{
    m_isEnter = false;
    update();
    QWidget::leaveEvent(event);
}

void PopupMenuItemRoot::mousePressEvent(QMouseEvent *event)
{
    // The accepted left press is what brings the release to this entry; other buttons go on to the
    // parent.
    event->setAccepted(event->button() == Qt::LeftButton);
}

void PopupMenuItemRoot::mouseReleaseEvent(QMouseEvent *event)
{
    // Letting go outside the entry chooses nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        choose();
}

void PopupMenuItemRoot::choose()
{
    if (m_onChoose)
        m_onChoose();
}

void PopupMenuItemRoot::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        choose();
        // Nothing more is done with the entry here, since choosing closes the pop-up that owns it.
        return;
    }
    // Handled here: the scroll area around the entries would take the arrows for scrolling.
    auto *popup = qobject_cast<CategoryPopup *>(window());
    if (popup && popup->moveFocus(this, event->key()))
        return;
    // Keys not used above, Escape among them, travel up through the parents to the pop-up.
    QWidget::keyPressEvent(event);
}

CategoryPopup::CategoryPopup(AppScope &scope, const QStringList &names,
                             std::function<void(const QString &)> onChoose, QWidget *parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
{
    installHomeAccessibility();
    setObjectName(QStringLiteral("categoryPopup"));
    setAccessibleName(scope.langKey().libraryMenu());
    // Lets what is behind the window show through outside the rounded corners drawn in paintEvent.
    setAttribute(Qt::WA_TranslucentBackground);
    // The pop-up is used once: closing it deletes it with its entries, so pointers kept to it must
    // be able to turn null.
    setAttribute(Qt::WA_DeleteOnClose);
    // A long list scrolls inside the popup instead of running off the screen.
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    // The scroll area and the list stay clear so that the panel painted by the pop-up is seen
    // behind the entries.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *list = new QWidget(scroll);
    auto *layout = new QVBoxLayout(list);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    scroll->setWidget(list);
    auto *outer = new QVBoxLayout(this);
    // These 8 px above and below are the 16 that fitHeight adds to the content; the two must
    // change together.
    outer->setContentsMargins(0, 8, 0, 8);
    outer->addWidget(scroll);
    m_scroll = scroll;
    QPointer<CategoryPopup> self(this);
    for (const QString &name : names) {
        // Last by the position of its name, as the categories are unique names.
        const bool isLast = names.indexOf(name) == names.size() - 1;
        // Closes first, then reports the name. The deletion is only scheduled by close, so the
        // lambda and its own copy of the name still exist when onChoose runs. onChoose itself must
        // be callable, as it is not checked.
        auto *entry = new PopupMenuItemRoot(scope, name, isLast, [self, name, onChoose] {
            if (self)
                self->close();
            onChoose(name);
        }, list);
        layout->addWidget(entry);
        m_entries << entry;
    }
}

void CategoryPopup::focusEntry(int index)
{
    // Also covers an empty pop-up, where the last index is -1.
    if (index < 0 || index >= m_entries.size())
        return;
    m_entries[index]->setFocus(Qt::TabFocusReason);
    // Setting the focus this way does not by itself guarantee that an entry outside the visible
    // part is scrolled into view.
    m_scroll->ensureWidgetVisible(m_entries[index], 0, 0);
}

bool CategoryPopup::moveFocus(PopupMenuItemRoot *entry, int key)
{
    // The focus wraps around: with three entries, Down on index 2 goes to 0 and Up on index 0 goes
    // to 2. An entry not in the list has index -1, so Up takes the last one and Down the first.
    // The result tells the caller whether the key was used.
    const int at = m_entries.indexOf(entry);
    const int last = int(m_entries.size()) - 1;
    switch (key) {
    case Qt::Key_Up: focusEntry(at <= 0 ? last : at - 1); return true;
    case Qt::Key_Down: focusEntry(at >= last ? 0 : at + 1); return true;
    case Qt::Key_Home: focusEntry(0); return true;
    case Qt::Key_End: focusEntry(last); return true;
    default: return false;
    }
}

void CategoryPopup::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Sent for Escape only, before closing; a chosen entry closes the pop-up without it.
        emit dismissed();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CategoryPopup::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF252626));
    p.drawRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
}

void CategoryPopup::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // On X11 a translucent window depends on a compositor, so the window itself is also cut to the
    // rounded shape. The mask is tied to the size and is made again on each resize.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
        setMask(QRegion(shape.toFillPolygon().toPolygon()));
    }
}

void CategoryPopup::fitHeight(int maximum)
{
    // With a maximum of 400, content of 300 gives a height of 316 and no scroll bar. Content of
    // 600 would need 616, so the height is 400 and the pop-up grows wider by the bar, which then
    // takes no width from the entries.
    const int content = m_scroll->widget()->sizeHint().height();
    const bool scrolls = content + 16 > maximum;
    const int barWidth = scrolls ? m_scroll->verticalScrollBar()->sizeHint().width() : 0;
    setFixedSize(PopupMenuItemRoot::entrySize.width() + barWidth, std::min(content + 16, maximum));
}
