/*
 * Fills a fixed-size widget with the logo drawing, stretched by a layout whose margins are zero so
 * that it gets the full area.
 */
#include "rensko_name.h"

#include "app_scope.h"
#include "components/svg_image.h"

#include <QHBoxLayout>

RenskoName::RenskoName(AppScope &scope, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("renskoName"));
    setLayoutDirection(Qt::LeftToRight);
    setFixedSize(logoSize);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SvgImage(scope.appAssets().images.logoWithTmSvg, SvgImage::Fit::fill, this));
}
