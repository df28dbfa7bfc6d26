/*
 * Draws a card and turns clicks and keys into one action. The geometry methods derive the panels
 * and the image's place from m_width, and paintEvent draws from those same rectangles, so a new
 * width only needs setCardWidth. Left clicks, Enter and Space all end in tap.
 */
#include "card_section.h"

#include "home_accessibility.h"
#include "components/rounded_path.h"
#include "components/svg_image.h"
#include "config/assets/asset_bundle.h"
#include "core/custom_text/app_text.h"

#include <QDebug>
#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {
const QColor panelColor(0xFF252626);
const QColor amber(0xFFFBA919);
} // namespace

CardSection::CardSection(AppScope &scope, const QString &image, const QString &title, std::function<void()> onTap,
                         double width, std::optional<double> height, double titleSize, QWidget *parent)
    : QWidget(parent), m_scope(scope), m_title(title), m_onTap(std::move(onTap)), m_width(width),
      m_titleSize(titleSize)
{
    // Comes first, so that the factory is in place before this card's accessible interface can be
    // asked for.
    installHomeAccessibility();
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(title);
    // A missing or unreadable image is only logged; paintEvent then leaves the image out and draws
    // the rest.
    const std::optional<QByteArray> data = AssetBundle::read(image);
    if (!data || !m_renderer.load(*data))
        qDebug().noquote() << "card: cannot load" << image;
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 6);
    shadow->setColor(QColor(0, 0, 0, 150));
    setGraphicsEffect(shadow);
    setCardWidth(width, height);
}

void CardSection::setTitle(const QString &title)
{
    m_title = title;
    setAccessibleName(title);
    update();
}

void CardSection::setCardWidth(double width, std::optional<double> height)
{
    m_width = width;
    const double h = 0.97 * width;
    const double natural = h + 2 + 0.243 * h;
    setFixedSize(qRound(width), qRound(height.value_or(natural)));
    update();
}

QRectF CardSection::imagePanel() const
{
    return QRectF(0, 0, m_width, 0.97 * m_width);
}

QRectF CardSection::imageBox() const
{
    // A width of 400 has margin 40 and a box of 320 x 308; a width of 300 still counts as narrow,
    // with margin 8 and a box of 284 x 275.
    const int m = imageMargin();
    return imagePanel().adjusted(m, m, -m, -m);
}

QRectF CardSection::imageRect() const
{
    return SvgImage::place(m_renderer.defaultSize(), imageBox(),
                           imageCovers() ? SvgImage::Fit::cover : SvgImage::Fit::contain);
}

QRectF CardSection::titlePanel() const
{
    const double h = 0.97 * m_width;
    return QRectF(0, h + 2, m_width, 0.243 * h);
}

QFont CardSection::titleFont() const
{
    QFont f = font();
    f.setFamilies({AppText::languageFamily(m_scope)});
    f.setWeight(QFont::Normal);
    int size = qRound(m_titleSize);
    const double room = m_width - 16;
    const QRectF panel = titlePanel();
    // Tries one pixel less each time until the title fits both the width, less 8 px at each side,
    // and the panel's height. At 8 px the search ends, whether or not the title fits.
    for (; size > 8; --size) {
        f.setPixelSize(size);
        const QFontMetricsF fm(f);
        if (fm.horizontalAdvance(m_title) <= room && fm.height() <= panel.height())
            break;
    }
    // Needed when the loop ends without a fit, since size 8 itself was never set inside it.
    f.setPixelSize(size);
    return f;
}

void CardSection::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF panel = imagePanel();
    p.fillPath(roundedPath(panel, 10, 10, 2, 2), panelColor);
    if (m_renderer.isValid()) {
        p.save();
        // In cover mode imageRect is larger than the box, so the overhang has to be clipped.
        p.setClipRect(imageBox());
        m_renderer.render(&p, imageRect());
        p.restore();
    }
    p.fillRect(QRectF(5, panel.bottom(), m_width - 10, 2), amber);
    const QRectF title = titlePanel();
    p.fillPath(roundedPath(title, 2, 2, 10, 10), panelColor);
    p.setPen(Qt::white);
    p.setFont(titleFont());
    p.drawText(title, Qt::AlignCenter, m_title);
    if (hasFocus()) {
        p.setPen(QPen(amber, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
    }
}

void CardSection::mousePressEvent(QMouseEvent *event)
{
    // Accepting the left press makes this widget receive the release; other buttons are passed on
    // to the parent.
    event->setAccepted(event->button() == Qt::LeftButton);
}

void CardSection::mouseReleaseEvent(QMouseEvent *event)
{
    // Dragging off the card before letting go cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        tap();
}

void CardSection::tap()
{
    if (m_onTap)
        m_onTap();
}

void CardSection::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
        tap();
    else
        QWidget::keyPressEvent(event);
}

void CardSection::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        update(); // the title's family follows the language
    QWidget::changeEvent(event);
}
