/*
 * Stacks a progress ring above a centred loading text in a small fixed panel, with the same text
 * as its accessible name.
 */
#include "dialog_loading.h"

#include "app_scope.h"
#include "components/progress_ring.h"
#include "components/rounded_path.h"
#include "core/custom_text/app_text.h"

#include <QVBoxLayout>

DialogLoading::DialogLoading(AppScope &scope, QWidget *owner) : ModalDialog(owner)
{
    setObjectName(QStringLiteral("dialogLoading"));
    setAccessibleName(scope.langKey().loading());
    // Margins leave 184 by 76 pixels for the ring, the gap of 10 and the text.
    setFixedSize(panelSize);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 12, 8, 12);
    layout->setSpacing(10);
    layout->addWidget(new ProgressRing(this), 0, Qt::AlignHCenter);
    auto *text = new AppText(scope, scope.langKey().loading(), std::nullopt, std::nullopt, false, this);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
}

// The radii alternate between 0 and 20, so square and rounded corners mix.
QPainterPath DialogLoading::panelShape() const
{
    return roundedPath(QRectF(rect()), 0, 20, 0, 20);
}
