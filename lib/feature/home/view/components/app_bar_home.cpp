/*
 * Builds the home screen's top bar from a logo scaled to a fixed width, a stretch and the window
 * buttons.
 */
#include "app_bar_home.h"

#include "app_scope.h"
#include "components/svg_image.h"
#include "windows_button.h"

#include <QHBoxLayout>

IconWithTitle::IconWithTitle(AppScope &scope, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("iconWithTitle"));
    auto *image = new SvgImage(scope.appAssets().images.logoWithoutTmSvg, SvgImage::Fit::contain, this);
    const QSizeF natural = image->defaultSize();
    // Keeps the image's proportions: a 240 x 80 image gives 80 * 120 / 240 = 40. An empty size
    // takes the fixed 40, which also avoids dividing by zero.
    const int height = natural.isEmpty() ? 40 : qRound(natural.height() * logoWidth / natural.width());
    setFixedSize(logoWidth, height);
    image->setGeometry(0, 0, logoWidth, height);
}

AppBarHome::AppBarHome(AppScope &scope, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("appBarHome"));
    // Set explicitly, so a right-to-left language does not mirror the bar.
    setLayoutDirection(Qt::LeftToRight);
    setFixedHeight(barHeight);
    m_logo = new IconWithTitle(scope, this);
    m_buttons = new WindowsButton(scope, true, this);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 4, 0);
    layout->addWidget(m_logo, 0, Qt::AlignVCenter);
    layout->addStretch();
    layout->addWidget(m_buttons, 0, Qt::AlignVCenter);
}
