#pragma once
#include "data/model/route.h"

#include <QAbstractButton>
#include <QList>
#include <QMap>
#include <QScrollArea>

class AppScope;
class ChatEvents;
class QLabel;
class QVBoxLayout;
struct ChatState;

// Sets a font to `size` pixels and shrinks it until `text` fits `width` on one line, not below `minimum`
// (a size already below `minimum` does not shrink).
QFont fontToFit(QFont font, const QString &text, int width, int size, int minimum = 12);

// One entry of the library menu: a row 50 high with the name centred and, for a folder, the drop-down
// arrow at its end; an open folder shows the entries of the next level below it.
class ItemDrawableLibrary : public QWidget {
    Q_OBJECT
public:
    static constexpr int rowHeight = 50;
    // Each level is 2 smaller than its parent, but text never gets smaller than this.
    static constexpr int smallestTextSize = 8;
    static const QColor openBackground;

    ItemDrawableLibrary(ChatEvents &chat, const RoutesLibrary &item, int level, int textSize, QColor textColor,
                        const ChatState &state, QWidget *parent = nullptr);

    const RoutesLibrary &item() const { return m_item; }
    int level() const { return m_level; }
    int textSize() const { return m_textSize; }
    QColor textColor() const { return m_textColor; }
    bool isOpen() const { return m_open; }
    QAbstractButton *row() const { return m_row; }
    QList<ItemDrawableLibrary *> children() const { return m_children; }

    // Whether `item` at `level` is the folder open there.
    static bool isOpenIn(const RoutesLibrary &item, int level, const QList<RoutesLibrary> &path);

private:
    RoutesLibrary m_item;
    int m_level;
    int m_textSize;
    QColor m_textColor;
    bool m_open;
    QAbstractButton *m_row;
    QList<ItemDrawableLibrary *> m_children;
};

// The library side menu: the chosen category as a header, then its tree, folders opening in place.
// It draws everything from the chat state and sends every tap to the chat.
class DrawableCustomLibrary : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int headerHeight = 70;
    static constexpr int levelOneSize = 16;

    DrawableCustomLibrary(ChatEvents &chat, AppScope &scope, QWidget *parent = nullptr);

    void setState(const ChatState &state);
    QLabel *header() const { return m_header; }
    QList<ItemDrawableLibrary *> items() const { return m_items; }
    // Every row shown, depth first.
    QList<ItemDrawableLibrary *> allItems() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void fitHeader();

    ChatEvents &m_chat;
    AppScope &m_scope;
    QWidget *m_content;
    QLabel *m_header;
    QVBoxLayout *m_list;
    QList<ItemDrawableLibrary *> m_items;
    QString m_title;
    QList<RoutesLibrary> m_path;
    QMap<int, QList<RoutesLibrary>> m_elements;
    bool m_built = false;
};
