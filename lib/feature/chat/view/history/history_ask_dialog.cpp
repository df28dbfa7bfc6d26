/*
 * Builds a small modal box that asks a question and runs a callback when the user agrees. The
 * constructor decides between two forms by whether `field` holds a value: a plain question, or the
 * same question with a line edit for a name. Both ways of agreeing, the action button and Return
 * in the line edit, go through one confirm closure, while Cancel and Escape go through reject()
 * and leave the callback uncalled.
 */
#include "history_ask_dialog.h"

#include "app_scope.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const char *buttonStyle = "QPushButton { background: #2D2D2D; color: white; border: none; border-radius: 4px;"
                          " padding: 6px 14px; font-size: 14px; }"
                          "QPushButton:hover { background: #3A3A3A; }"
                          "QPushButton:focus { border: 2px solid #FBA919; }";
}

HistoryAskDialog::HistoryAskDialog(AppScope &scope, const QString &question, const QString &actionLabel,
                                   std::optional<QString> field, std::function<void(QString)> onConfirm,
                                   QWidget *owner)
    : ModalDialog(owner), m_action(new QPushButton(actionLabel, this)),
      m_cancel(new QPushButton(scope.langKey().cancel(), this))
{
    setObjectName(QStringLiteral("historyAskDialog"));
    // Only the plain question counts as an alert; the form with a name field does not.
    setAlert(!field);
    setMinimumWidth(380);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 14);
    layout->setSpacing(12);
    auto *text = new QLabel(question, this);
    text->setObjectName(QStringLiteral("historyAskText"));
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("color: white; font-size: 15px;"));
    layout->addWidget(text);
    if (field) {
        m_field = new QLineEdit(*field, this);
        m_field->setObjectName(QStringLiteral("historyNameField"));
        m_field->setAccessibleName(question);
        m_field->setMaxLength(200);
        m_field->setStyleSheet(QStringLiteral("QLineEdit { background: #1B1B1B; color: white; border: 1px solid #555;"
                                              " border-radius: 4px; padding: 6px; font-size: 14px; }"
                                              "QLineEdit:focus { border-color: #FBA919; }"));
        // The old name starts selected, so typing replaces it at once.
        m_field->selectAll();
        layout->addWidget(m_field);
        text->setBuddy(m_field);
    }
    m_action->setObjectName(QStringLiteral("historyAskAction"));
    m_cancel->setObjectName(QStringLiteral("historyAskCancel"));
    for (QPushButton *button : {m_cancel, m_action}) {
        button->setStyleSheet(QString::fromLatin1(buttonStyle));
        button->setAccessibleName(button->text());
        // An auto-default button could be pressed by Return in the name field, on top of the
        // confirm that returnPressed already runs.
        button->setAutoDefault(false);
    }
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(m_cancel);
    row->addWidget(m_action);
    layout->addLayout(row);

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto confirm = [this, onConfirm = std::move(onConfirm)] {
        const QString value = m_field ? m_field->text().trimmed() : QString();
        // A name of blanks only, such as "   ", trims to nothing: the dialog stays open and the
        // callback is not run. Without a field the value is an empty string and passes.
        if (m_field && value.isEmpty())
            return;
        onConfirm(value);
        accept();
    };
    connect(m_action, &QPushButton::clicked, this, confirm);
    if (m_field)
        connect(m_field, &QLineEdit::returnPressed, this, confirm);
    // A plain question puts the focus on Cancel, so a stray Space does not carry out the action.
    setFocusProxy(m_field ? static_cast<QWidget *>(m_field) : m_cancel);
}

void HistoryAskDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    ModalDialog::keyPressEvent(event);
}
