#pragma once
#include <QDialog>
#include <QPainterPath>

// A frameless modal dialog that neither Escape nor a click outside closes; only its own controls or its
// owner do. While it is open the owner's window is dimmed. Subclasses describe their panel's shape and
// lay out their content inside it.
class ModalDialog : public QDialog {
    Q_OBJECT
public:
    explicit ModalDialog(QWidget *owner);

    // Shows the dialog over the owner's window, window-modal, without waiting for it.
    void present();
    // The same for any dialog: centred over its parent's window, which is dimmed while it is open.
    static void presentOver(QDialog *dialog);
    // Sizes a dialog to all of its content, wrapped lines included. QWidget::adjustSize() would cap a
    // window at two thirds of the screen's height and cut its wrapped labels short on a small screen.
    static void fitToContents(QDialog *dialog);
    void done(int result) override;
    // An alert is named as one to screen readers; the default is a plain dialog.
    void setAlert(bool alert);

protected:
    // The panel's outline in the dialog's own coordinates; the default is the whole dialog, square.
    virtual QPainterPath panelShape() const;

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    static constexpr QRgb panelColor = 0xFF252626;
    bool m_closingAllowed = false;
    bool m_alert = false;
};
