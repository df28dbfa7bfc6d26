/*
 * Sets up a label once, in its constructor, with a fixed font family, a pixel size and white
 * palette text.
 */
#include "text_costom.h"

#include "config/assets/fonts.h"

TextCustom::TextCustom(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    QFont f = font();
    f.setFamilies({FontsApp().raleway});
    f.setPixelSize(fontSize);
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    setAttribute(Qt::WA_TranslucentBackground);
}
