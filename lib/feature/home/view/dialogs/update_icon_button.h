#pragma once
#include <QAbstractButton>

// A round icon button of the download dialog, its glyph drawn as vector shapes.
class UpdateIconButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Glyph { play, pause, retry, cancel };
    UpdateIconButton(Glyph glyph, QColor color, QWidget *parent = nullptr);
    Glyph glyph() const { return m_glyph; }
    void setGlyph(Glyph glyph);
    QSize sizeHint() const override { return {48, 48}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    Glyph m_glyph;
    QColor m_color;
    bool m_hovered = false;
};
