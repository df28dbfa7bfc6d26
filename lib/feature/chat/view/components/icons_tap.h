#pragma once
#include "chat_icons.h"

#include <QAbstractButton>
#include <QColor>
#include <QSvgRenderer>
#include <functional>
#include <memory>
#include <variant>

// A square button of the input box: a dark face with rounded corners holding a glyph in the given
// colour, or an SVG asset at its own size. With an action it is tappable and carries its tooltip;
// without one it is the bare face.
class IconsTap : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int maxFaceHeight = 80;
    static constexpr int sideSpace = 4;
    static constexpr int verticalSpace = 10;
    static constexpr int innerSpace = 8;
    static constexpr int glyphSize = 24;
    static const QColor faceColor;

    using Icon = std::variant<ChatIcon, QString>;
    IconsTap(Icon icon, std::function<void()> onTap, QColor color, QString tooltip, QWidget *parent = nullptr);

    void setColor(const QColor &color);
    QColor color() const { return m_color; }
    void setTooltipText(const QString &tooltip);
    const Icon &icon() const { return m_icon; }
    bool hasAction() const { return bool(m_onTap); }
    // The face inside the button's box.
    QRect faceRect() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QSize contentSize() const;

    Icon m_icon;
    std::function<void()> m_onTap;
    QColor m_color;
    std::unique_ptr<QSvgRenderer> m_svg;
};
