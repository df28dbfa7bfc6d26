/*
 * A label that styles itself for the interface language, with its own size, colour and weight.
 * applyStyle() runs at construction and again on each LanguageChange event, so the scope must
 * already hold the new language by then. Only the look is refreshed; the text stays as given.
 */
#include "app_text.h"

#include "config/extension/context_extension.h"

#include <QFontDatabase>
#include <QEvent>

AppText::AppText(AppScope &scope, const QString &text, std::optional<double> fontSize, std::optional<QColor> color,
                 bool isBold, QWidget *parent)
    : QLabel(text, parent), m_scope(scope), m_fontSize(fontSize.value_or(defaultFontSize)),
      m_color(color.value_or(QColor(Qt::white))), m_isBold(isBold)
{
    setAttribute(Qt::WA_TranslucentBackground);
    applyStyle();
}

QString AppText::languageFamily(const AppScope &scope)
{
    const QString family = ContextExtension(scope).fontFamily();
    // Twi has no family of its own, so the system's general font stands in.
    return family.isEmpty() ? QFontDatabase::systemFont(QFontDatabase::GeneralFont).family() : family;
}

void AppText::applyStyle()
{
    // Starting from the current font keeps the attributes not set here.
    QFont f = font();
    f.setFamilies({languageFamily(m_scope)});
    f.setPixelSize(qRound(m_fontSize));
    f.setWeight(m_isBold ? QFont::Bold : QFont::Normal);
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, m_color);
    setPalette(pal);
}

void AppText::changeEvent(QEvent *event)
{
    // setFont() and setPalette() raise change events of other types, so this does not loop.
    if (event->type() == QEvent::LanguageChange)
        applyStyle();
    QLabel::changeEvent(event);
}
