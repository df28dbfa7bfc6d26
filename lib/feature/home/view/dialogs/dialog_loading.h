#pragma once
#include "components/modal_dialog.h"

class AppScope;

// Shown while the prompt library loads: a spinning ring and "Loading ...".
class DialogLoading : public ModalDialog {
    Q_OBJECT
public:
    static constexpr QSize panelSize{200, 100};
    DialogLoading(AppScope &scope, QWidget *owner);

protected:
    QPainterPath panelShape() const override;
};
