#pragma once
#include "updater_dialog_frame.h"

class AppText;
class AutoUpdateCubit;
class DialogTextButton;

// Offers a found update: Cancel (unless mandatory) closes it, Update starts the download.
class UpdateDialog : public UpdaterDialogFrame {
    Q_OBJECT
public:
    UpdateDialog(AppScope &scope, AutoUpdateCubit &cubit, QWidget *parent = nullptr);

    DialogTextButton *cancelButton() const { return m_cancel; }
    DialogTextButton *updateButton() const { return m_update; }

protected:
    void retranslate() override;

private:
    void render();

    AutoUpdateCubit &m_cubit;
    AppText *m_title;
    AppText *m_body;
    DialogTextButton *m_cancel;
    DialogTextButton *m_update;
};
