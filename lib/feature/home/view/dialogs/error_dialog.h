#pragma once
#include "components/modal_dialog.h"

class AppScope;
class HomeCubit;

// The library could not be loaded: a fixed message with Skip and Try again. Neither closes the dialog;
// the home screen does when the next state arrives.
class ErrorDialog : public ModalDialog {
    Q_OBJECT
public:
    static constexpr QSize panelSize{400, 200};
    ErrorDialog(AppScope &scope, HomeCubit &cubit, QWidget *owner);

protected:
    QPainterPath panelShape() const override;
    void paintEvent(QPaintEvent *event) override;
};
