/*
 * Lays out a wrapped message above two centred buttons and passes each press straight to the home
 * cubit. The panel's outline comes from panelShape(), and the accent strip is added after the base
 * class has painted.
 */
#include "error_dialog.h"

#include "app_scope.h"
#include "components/button_cancel_and_done.h"
#include "components/rounded_path.h"
#include "core/custom_text/app_text.h"
#include "feature/home/bloc/home_cubit.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {
constexpr int accentInset = 50;
}

ErrorDialog::ErrorDialog(AppScope &scope, HomeCubit &cubit, QWidget *owner) : ModalDialog(owner)
{
    setObjectName(QStringLiteral("errorDialog"));
    setAlert(true);
    setFixedSize(panelSize);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 8);
    auto *message = new AppText(scope, scope.langKey().unableToLoadData(), std::nullopt, std::nullopt, false, this);
    message->setObjectName(QStringLiteral("errorMessage"));
    message->setWordWrap(true);
    message->setAlignment(Qt::AlignCenter);
    // The stretch gives the message the height that the button row leaves, which keeps the buttons
    // at the bottom.
    layout->addWidget(message, 1);

    // The dialog does not own the cubit, so the callbacks hold a guarded pointer and do nothing
    // once the cubit is gone.
    QPointer<HomeCubit> holder(&cubit);
    auto *skip = new ButtonCancelAndDone(scope, scope.langKey().skip(), [holder] {
        if (holder)
            holder->skipLoadLibrary();
    }, 14, this);
    skip->setObjectName(QStringLiteral("skipButton"));
    auto *retry = new ButtonCancelAndDone(scope, scope.langKey().tryAgain(), [holder] {
        if (holder)
            holder->getDataFromApi();
    }, 14, this);
    retry->setObjectName(QStringLiteral("tryAgainButton"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(skip);
    buttons->addWidget(retry);
    buttons->addStretch();
    layout->addLayout(buttons);
}

QPainterPath ErrorDialog::panelShape() const
{
    return roundedPath(QRectF(rect()), 0, 20, 0, 20);
}

void ErrorDialog::paintEvent(QPaintEvent *event)
{
    ModalDialog::paintEvent(event);
    QPainter p(this);
    // On the 400 wide panel the strip runs from x 50 to 350.
    p.fillRect(QRectF(accentInset, 0, width() - 2 * accentInset, 2), QColor(0xFFFBA919));
}
