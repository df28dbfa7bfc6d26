#pragma once
#include "home_state.h"

#include <QCoroTask>
#include <QObject>

class AppScope;
class LibraryRensko;

// The home screen's state holder: loads the prompt library, publishes its top-level categories, asks
// for the loading, error and About dialogs, and carries the request to open the chat.
class HomeCubit : public QObject {
    Q_OBJECT
public:
    static constexpr int settleMs = 500;

    // Starts loading the library, or publishing the categories of an already loaded one.
    explicit HomeCubit(AppScope &scope, QObject *parent = nullptr);

    const HomeState &state() const { return m_state; }

    QCoro::Task<> getDataFromApi();
    QCoro::Task<> setRenskoData();
    void setDataSend(const QVariantMap &map);
    void reSetDataSend();
    void skipLoadLibrary();
    void showAboutDialog();
    void resetDialog();

signals:
    void stateChanged(const HomeState &state);

private:
    void emitState(HomeState next);
    QStringList categoryNames() const;

    AppScope &m_scope;
    LibraryRensko &m_renskoLibrary;
    HomeState m_state;
    bool m_emitted = false;
};
