/*
 * Declares the holder of the language state: changeLang() is the way to change it, and
 * stateChanged() follows only when the value differs.
 */
#pragma once
#include "add_controller_state.h"

#include <QObject>

class AppStorg;

// Holds the interface language.
class AppControllerCubit : public QObject {
    Q_OBJECT
public:
    AppControllerCubit(AppStorg &storg, const QString &lang, QObject *parent = nullptr);

    const AppControllerState &state() const { return m_state; }
    void changeLang(const QString &code);

signals:
    void stateChanged(const AppControllerState &state);

private:
    void emitState(AppControllerState next);

    // Held by reference, so the storage must outlive this object.
    AppStorg &m_storg;
    AppControllerState m_state;
};
