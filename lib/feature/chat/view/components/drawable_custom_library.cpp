/*
 * Shows the library menu as a tree of nested widgets drawn wholly from the chat state. A click on
 * a row changes nothing here: it sends OnTapCustomMenuLibrary to the chat, and a folder opens only
 * when setState brings a path that holds it. setState compares the title, path and entries with
 * the copies it kept and, on a difference, deletes all rows and builds them anew. Each entry's
 * constructor then builds the entries below it if it is open, so the open path decides how deep
 * the tree goes.
 */
#include "drawable_custom_library.h"

#include "app_scope.h"
#include "chat_icons.h"
#include "chat_events.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QColor accent{0xFFFBA919};

// The tappable row of a menu entry.
class LibraryRow : public QAbstractButton {
public:
    LibraryRow(const RoutesLibrary &item, int textSize, QColor color, bool open, QWidget *parent)
        : QAbstractButton(parent), m_item(item), m_textSize(textSize), m_color(color), m_open(open)
    {
        setFixedHeight(ItemDrawableLibrary::rowHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        // Tab reaches the row but a click does not move the focus to it. WA_Hover makes Qt repaint
        // the row when the mouse enters or leaves, which the underMouse() shade in paintEvent
        // needs.
        setFocusPolicy(Qt::TabFocus);
        setAttribute(Qt::WA_Hover);
        setText(item.name);
        setAccessibleName(item.name);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (m_open)
            p.fillRect(rect(), ItemDrawableLibrary::openBackground);
        if (isDown() || underMouse())
            p.fillRect(rect(), QColor(255, 255, 255, isDown() ? 40 : 18));
        // The hairline: accent under a folder, white under a template.
        p.setPen(QPen(m_item.isFolder ? accent : QColor(Qt::white), 0.2));
        p.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
        const int arrow = 15;
        // A folder keeps the arrow's room, 2 * (15 + 8) = 46, free on both sides, so the name
        // stays centred in the row and clear of the arrow in either layout direction.
        const int reserve = m_item.isFolder ? 2 * (arrow + 8) : 8;
        const QRect textBox = rect().adjusted(reserve, 0, -reserve, 0);
        // The fitted font may still be too wide at its smallest size, so the text is also elided
        // to the same width.
        p.setFont(fontToFit(font(), m_item.name, textBox.width(), m_textSize));
        p.setPen(m_color);
        p.drawText(textBox, Qt::AlignCenter,
                   p.fontMetrics().elidedText(m_item.name, Qt::ElideRight, textBox.width()));
        if (m_item.isFolder) {
            const bool rtl = layoutDirection() == Qt::RightToLeft;
            const QRectF box(rtl ? 8 : width() - 8 - arrow, (height() - arrow) / 2.0, arrow, arrow);
            paintChatIcon(p, ChatIcon::arrowDropDown, box, m_open ? QColor(Qt::white) : accent);
        }
        if (hasFocus()) {
            p.setPen(QPen(accent, 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
    }

private:
    RoutesLibrary m_item;
    int m_textSize;
    QColor m_color;
    bool m_open;
};

} // namespace

const QColor ItemDrawableLibrary::openBackground{0xFF424242};

QFont fontToFit(QFont font, const QString &text, int width, int size, int minimum)
{
    // A size already below the shrinking limit (a deep menu level) is used as it is.
    const int start = std::max(size, ItemDrawableLibrary::smallestTextSize);
    // With the default minimum of 12, size 16 tries 16 down to 12, size 10 tries only 10, and size
    // 6 is first raised to 8. The smallest size is taken even when the text does not fit.
    const int smallest = std::min(start, minimum);
    for (int s = start; s >= smallest; --s) {
        font.setPixelSize(s);
        if (s == smallest || QFontMetrics(font).horizontalAdvance(text) <= width)
            break;
    }
    return font;
}

bool ItemDrawableLibrary::isOpenIn(const RoutesLibrary &item, int level, const QList<RoutesLibrary> &path)
{
    // The index in the path must equal the level: with path [A, B], B is open at level 1 but not
    // at level 2. Only the first occurrence counts, so an item that is in the path twice is open
    // just at the earlier level.
    const qsizetype first = path.indexOf(item);
    return first >= 0 && first == level;
}

ItemDrawableLibrary::ItemDrawableLibrary(ChatEvents &chat, const RoutesLibrary &item, int level, int textSize,
                                         QColor textColor, const ChatState &state, QWidget *parent)
    : QWidget(parent), m_item(item), m_level(level), m_textSize(textSize), m_textColor(textColor),
      m_open(isOpenIn(item, level, state.path))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_row = new LibraryRow(item, textSize, textColor, m_open, this);
    layout->addWidget(m_row);
    // The item and level are captured by value, so a click does not depend on the state this row
    // was built from. The chat is held by reference and must outlive the row.
    connect(m_row, &QAbstractButton::clicked, this, [&chat, item, level] {
        chat.add(OnTapCustomMenuLibrary{level, item});
    });
    if (!m_open)
        return;
    // A level with no entries yields an empty list, so an open folder may show just its row. Sizes
    // run 16, 14, 12, 10, 8 from level 1; level 6 gets 6, which fontToFit raises to 8.
    for (const RoutesLibrary &child : state.elementsInMenu.value(level + 1)) {
        auto *entry = new ItemDrawableLibrary(chat, child, level + 1, textSize - 2, Qt::white, state, this);
        layout->addWidget(entry);
        m_children.append(entry);
    }
}

DrawableCustomLibrary::DrawableCustomLibrary(ChatEvents &chat, AppScope &scope, QWidget *parent)
    : QScrollArea(parent), m_chat(chat), m_scope(scope), m_content(new QWidget), m_header(new QLabel(m_content))
{
    setObjectName(QStringLiteral("drawableCustomLibrary"));
    setAccessibleName(scope.langKey().libraryMenu());
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setStyleSheet(QStringLiteral("QScrollArea#drawableCustomLibrary { background: transparent; }"));
    viewport()->setAutoFillBackground(false);
    m_content->setAutoFillBackground(false);
    auto *layout = new QVBoxLayout(m_content);
    layout->setContentsMargins(0, 10, 0, 0);
    layout->setSpacing(0);
    m_header->setObjectName(QStringLiteral("libraryHeader"));
    m_header->setFixedHeight(headerHeight);
    m_header->setAlignment(Qt::AlignCenter);
    m_header->setStyleSheet(QStringLiteral("QLabel#libraryHeader { color: #FBA919;"
                                           " border-bottom: 1px solid rgba(251,169,25,140); }"));
    layout->addWidget(m_header);
    // The rows have a layout of their own, so those appended later still land between the header
    // and the stretch that keeps a short menu at the top.
    m_list = new QVBoxLayout;
    m_list->setSpacing(0);
    layout->addLayout(m_list);
    layout->addStretch(1);
    setWidget(m_content);
    // The scroll area paints its content by default; the menu lies on the page's own dark colour.
    m_content->setAutoFillBackground(false);
}

void DrawableCustomLibrary::setState(const ChatState &state)
{
    // m_built lets the first call through even when its state equals the empty members.
    if (m_built && state.massageCustomLibrary == m_title && state.path == m_path && state.elementsInMenu == m_elements)
        return;
    m_built = true;
    m_title = state.massageCustomLibrary;
    m_path = state.path;
    m_elements = state.elementsInMenu;
    m_header->setText(m_title);
    m_header->setAccessibleName(m_title);
    fitHeader();
    // The focused row is noted by name and level before the rows are deleted, since its pointer is
    // useless afterwards. Without a focused row the level stays -1, which no row has, so the loop
    // at the end moves no focus.
    QWidget *focused = QApplication::focusWidget();
    const bool hadFocus = focused && m_content->isAncestorOf(focused);
    QString focusedName;
    int focusedLevel = -1;
    for (ItemDrawableLibrary *item : allItems()) {
        if (hadFocus && item->row() == focused) {
            focusedName = item->item().name;
            focusedLevel = item->level();
        }
    }
    // Deleting an entry deletes its child entries too and takes it out of m_list, so only the top
    // level is deleted here.
    qDeleteAll(m_items);
    m_items.clear();
    for (const RoutesLibrary &entry : state.elementsInMenu.value(1)) {
        auto *item = new ItemDrawableLibrary(m_chat, entry, 1, levelOneSize, accent, state, m_content);
        m_list->addWidget(item);
        m_items.append(item);
    }
    // Keyboard users keep their place in the tree when it is drawn anew.
    for (ItemDrawableLibrary *item : allItems()) {
        if (item->level() == focusedLevel && item->item().name == focusedName) {
            item->row()->setFocus(Qt::TabFocusReason);
            break;
        }
    }
}

QList<ItemDrawableLibrary *> DrawableCustomLibrary::allItems() const
{
    QList<ItemDrawableLibrary *> out;
    // The lambda calls itself, so it needs a named std::function. A parent is added before its
    // children, which gives the order of the rows on screen.
    std::function<void(const QList<ItemDrawableLibrary *> &)> walk = [&](const QList<ItemDrawableLibrary *> &items) {
        for (ItemDrawableLibrary *item : items) {
            out.append(item);
            walk(item->children());
        }
    };
    walk(m_items);
    return out;
}

void DrawableCustomLibrary::fitHeader()
{
    // The width leaves 16 pixels spare and is kept from going negative in a very narrow viewport.
    // The header shrinks from 18 to 12 at most.
    m_header->setFont(fontToFit(font(), m_title, std::max(0, viewport()->width() - 16), 18));
}

void DrawableCustomLibrary::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    fitHeader();
}

void DrawableCustomLibrary::changeEvent(QEvent *event)
{
    // The header's font is derived from this widget's font, so it must be fitted again when that
    // changes.
    if (event->type() == QEvent::FontChange)
        fitHeader();
    if (event->type() == QEvent::LanguageChange)
        setAccessibleName(m_scope.langKey().libraryMenu());
    QScrollArea::changeEvent(event);
}
