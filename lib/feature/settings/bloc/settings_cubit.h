#pragma once
#include "settings_state.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

class AppScope;

// The Settings dialog's state holder: the person's own chat server, models and key. Nothing is kept
// before save(); what save() keeps applies to the next request, never to one already under way.
// The stored keys are read when it opens, if nothing has read them yet.
class SettingsCubit : public QObject {
    Q_OBJECT
public:
    SettingsCubit(AppScope &scope, bool keyWanted, QObject *parent = nullptr);
    ~SettingsCubit() override;

    const SettingsState &state() const { return m_state; }

    void setServer(const QString &server);
    void setChatModel(const QString &model);
    void setTranscriptionModel(const QString &model);
    void setNewKey(const QString &key);
    void useDefaultKey();
    void setBuiltInVoice(bool builtIn);

    // Asks the entered server for its models; a newer call or an edit of the server supersedes it.
    QCoro::Task<> loadModels();
    // One small request with what is entered; its verdict lands in testResult.
    QCoro::Task<> test();
    // Keeps the entry when it is valid and says so; otherwise publishes its problems and keeps nothing.
    // The key goes to the credential store: when the store refuses it, the other choices are kept
    // all the same, keyNotKept is published and the answer is false.
    QCoro::Task<bool> save();
    // After a save whose key the store refused: uses that key for this session only, in memory.
    void useKeyForSession();

    // The key the model list and the test send: the one typed, the person's saved one, or (only to the
    // configured server) the prompt library's.
    QString keyForRequests() const;

signals:
    void stateChanged(const SettingsState &state);

private:
    void emitState(SettingsState next);
    void edited(SettingsState next);
    SettingsState fromStorage(SettingsState base) const;
    void cancelLoading();

    QPointer<AppScope> m_scope;
    SettingsState m_state;
    CancelTokenPtr m_modelsToken;
    CancelTokenPtr m_testToken;
};
