#pragma once
#include "components/modal_dialog.h"

#include <functional>
#include <optional>

class AppScope;
class QLineEdit;
class QPushButton;

// Asks before a history change: a question with Cancel and the action, or a name field to rename.
// Escape and Cancel dismiss it; the action runs only on confirm.
class HistoryAskDialog : public ModalDialog {
    Q_OBJECT
public:
    // With `field`, a line edit starts with that text and its trimmed value is handed to onConfirm.
    HistoryAskDialog(AppScope &scope, const QString &question, const QString &actionLabel,
                     std::optional<QString> field, std::function<void(QString)> onConfirm, QWidget *owner);

    QLineEdit *field() const { return m_field; }
    QPushButton *actionButton() const { return m_action; }
    QPushButton *cancelButton() const { return m_cancel; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLineEdit *m_field = nullptr;
    QPushButton *m_action;
    QPushButton *m_cancel;
};
