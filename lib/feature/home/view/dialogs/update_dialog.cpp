/*
 * Fills the updater frame with a title box, a body text and two buttons, and keeps them current
 * from two sides: retranslate() sets the wording, render() follows the cubit's state. Cancel
 * rejects the dialog, while Update only asks the cubit to start and leaves closing to the owner.
 */
#include "update_dialog.h"

#include "app_scope.h"
#include "core/custom_text/app_text.h"
#include "core/update/auto_update_cubit.h"
#include "dialog_text_button.h"

#include <QHBoxLayout>
#include <QFrame>
#include <QVBoxLayout>

namespace {

constexpr QSize titleBox{300, 50};
constexpr int buttonMargin = 8;

} // namespace

UpdateDialog::UpdateDialog(AppScope &scope, AutoUpdateCubit &cubit, QWidget *parent)
    : UpdaterDialogFrame(scope, parent), m_cubit(cubit), m_title(new AppText(scope, QString(), 18)),
      m_body(new AppText(scope, QString())),
      m_cancel(new DialogTextButton(this)), m_update(new DialogTextButton(this))
{
    setObjectName(QStringLiteral("updateDialog"));
    auto *titleBoxFrame = new QFrame(this);
    titleBoxFrame->setFixedSize(titleBox);
    titleBoxFrame->setStyleSheet(QStringLiteral("QFrame { background: %1; }").arg(QColor(accent).name()));
    auto *titleLayout = new QVBoxLayout(titleBoxFrame);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    // The title was created without a parent; adding it to this layout makes the box its parent
    // and owner.
    titleLayout->addWidget(m_title);
    m_title->setObjectName(QStringLiteral("updateTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    m_body->setObjectName(QStringLiteral("updateBody"));
    m_body->setAlignment(Qt::AlignCenter);
    m_body->setWordWrap(true);
    m_cancel->setObjectName(QStringLiteral("updateCancel"));
    m_update->setObjectName(QStringLiteral("updateUpdate"));

    content()->addWidget(titleBoxFrame, 0, Qt::AlignHCenter);
    content()->addWidget(m_body);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(2 * buttonMargin);
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_update);
    buttons->addStretch();
    content()->addLayout(buttons);
    // Replaces the margins set by the frame with 24 at the sides and 16 below. The top stays 0 so
    // that the accent bar keeps to the panel's edge.
    content()->setContentsMargins(buttonMargin * 3, 0, buttonMargin * 3, buttonMargin * 2);

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_update, &QPushButton::clicked, this, [this] { m_cubit.startDownloadFile(); });
    connect(&m_cubit, &AutoUpdateCubit::stateChanged, this, &UpdateDialog::render);
    // The signals only report later changes, so both run once by hand. The base class could not
    // call retranslate() itself, as it is still pure virtual while the base constructor runs.
    retranslate();
    render();
}

void UpdateDialog::retranslate()
{
    const AppLocalizations &texts = scope().langKey();
    m_title->setText(texts.checkingForUpdates());
    setAccessibleName(texts.checkingForUpdates());
    m_body->setText(texts.newUpdateAvailable());
    m_cancel->setText(texts.cancel());
    m_update->setText(texts.update());
    // The buttons' labels keep the default size.
    for (QPushButton *button : {static_cast<QPushButton *>(m_cancel), static_cast<QPushButton *>(m_update)}) {
        QFont font = button->font();
        font.setFamilies(textFont().families());
        button->setFont(font);
    }
}

void UpdateDialog::render()
{
    // The state is read from the cubit and not from the signal, so the constructor can use the
    // same call. With Cancel hidden Escape is no way out either, since escape() is not overridden
    // here.
    m_cancel->setVisible(!m_cubit.state().isForce);
}
