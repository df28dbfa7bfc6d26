#pragma once
#include <QAbstractButton>
#include <QColor>
#include <QRectF>

class QPainter;

// The glyphs of the chat screen, drawn as vectors on a 24-unit grid so they stay sharp at any size.
enum class ChatIcon {
    arrowBack,     // an arrow pointing to the start
    close,         // a cross
    mic,           // a microphone
    keyboard,      // a keyboard
    send,          // a paper plane
    deleteOutline, // an outlined bin
    deleteForever, // a filled bin with a cross
    refresh,       // a round arrow
    play,          // a triangle
    stop,          // a square
    copy,          // two sheets
    shortText,     // two lines of text of unequal length
    arrowDropDown, // a small triangle pointing down
    history,       // a clock face
};

// Draws `icon` in the square centred in `box`; `mirrored` flips it left to right.
void paintChatIcon(QPainter &painter, ChatIcon icon, const QRectF &box, const QColor &color, bool mirrored = false);

// A glyph that can be tapped: a circle shows under it while hovered, pressed or focused from the keyboard.
class ChatIconButton : public QAbstractButton {
    Q_OBJECT
public:
    ChatIconButton(ChatIcon icon, QColor color, int iconSize, QWidget *parent = nullptr);

    ChatIcon icon() const { return m_icon; }
    QColor color() const { return m_color; }
    int iconSize() const { return m_iconSize; }
    bool isMirrored() const { return m_mirrored; }
    void setIcon(ChatIcon icon);
    void setColor(const QColor &color);
    void setIconSize(int size);
    void setMirrored(bool mirrored);
    // Names the button for assistive technology and as its tooltip.
    void setLabel(const QString &label);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ChatIcon m_icon;
    QColor m_color;
    int m_iconSize;
    bool m_mirrored = false;
};
