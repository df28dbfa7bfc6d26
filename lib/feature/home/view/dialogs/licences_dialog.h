#pragma once
#include "components/modal_dialog.h"

class AppScope;
class QListWidget;
class QPushButton;

// What Tolvik is built with and under which licence: the software it links or runs and the fonts it
// bundles, in one list a screen reader walks row by row. Opened from About; Close closes it.
class LicencesDialog : public ModalDialog {
    Q_OBJECT
public:
    static constexpr int panelWidth = 600;
    static constexpr double cornerRadius = 15;
    LicencesDialog(AppScope &scope, QWidget *owner);

    QListWidget *list() const { return m_list; }
    QPushButton *closeButton() const { return m_close; }

protected:
    QPainterPath panelShape() const override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_title = nullptr;
    QListWidget *m_list = nullptr;
    QPushButton *m_close = nullptr;
};
