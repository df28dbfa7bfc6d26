#pragma once
#include "components/modal_dialog.h"
#include "feature/settings/bloc/settings_state.h"

#include <QCoroTask>

class AppLocalizations;
class AppScope;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class SettingsCubit;

// Settings for the person's own chat service: server address, chat and transcription models (offered
// from the server's list), their own key (masked; once saved only its last four characters show), a
// Test of what is entered, and what is in effect now. Save keeps the entry and closes, or says what is
// wrong and keeps nothing; when the credential store refuses the key, Save keeps the other choices,
// stays open, says so and offers the key for this session only. Cancel leaves the rest as it was.
class SettingsDialog : public ModalDialog {
    Q_OBJECT
public:
    static constexpr int panelWidth = 600;
    static constexpr double cornerRadius = 15;
    // keyWanted: opened because a question found no key; a line says so.
    SettingsDialog(AppScope &scope, bool keyWanted, QWidget *owner);

    SettingsCubit &cubit() const { return *m_cubit; }
    QLineEdit *serverField() const { return m_server; }
    QComboBox *chatModelField() const { return m_chatModel; }
    QComboBox *transcriptionModelField() const { return m_transcriptionModel; }
    QLineEdit *keyField() const { return m_key; }
    QLabel *keyStatus() const { return m_keyStatus; }
    QLabel *warningLine() const { return m_warning; }
    QLabel *problemLines() const { return m_problems; }
    QLabel *testResult() const { return m_result; }
    QLabel *inEffect() const { return m_inEffect; }
    QPushButton *useDefaultKeyButton() const { return m_useDefault; }
    QLabel *keyNotKeptLine() const { return m_keyNotKept; }
    QPushButton *sessionOnlyButton() const { return m_sessionOnly; }
    QCheckBox *builtInVoiceBox() const { return m_builtInVoice; }
    QPushButton *testButton() const { return m_test; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }

    // The words of a test's outcome.
    static QString verdictText(const AppLocalizations &texts, const ProbeResult &result);

protected:
    QPainterPath panelShape() const override;
    void paintEvent(QPaintEvent *event) override;

private:
    void render(const SettingsState &state);
    QCoro::Task<> saveAndClose();
    void fillModels(QComboBox *combo, const QStringList &models, const QString &current);
    void announce(QLabel *label);

    AppScope &m_scope;
    SettingsCubit *m_cubit;
    QWidget *m_title = nullptr;
    QLabel *m_keyWanted = nullptr;
    QLineEdit *m_server = nullptr;
    QLabel *m_warning = nullptr;
    QComboBox *m_chatModel = nullptr;
    QComboBox *m_transcriptionModel = nullptr;
    QLabel *m_modelsStatus = nullptr;
    QLineEdit *m_key = nullptr;
    QLabel *m_keyStatus = nullptr;
    QPushButton *m_useDefault = nullptr;
    QLabel *m_keyNotKept = nullptr;
    QPushButton *m_sessionOnly = nullptr;
    QCheckBox *m_builtInVoice = nullptr;
    QLabel *m_problems = nullptr;
    QLabel *m_result = nullptr;
    QLabel *m_inEffect = nullptr;
    QPushButton *m_test = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
    QString m_modelsLoadedFor;
};
