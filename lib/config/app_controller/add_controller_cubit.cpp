/*
 * Replaces the state, announces it and then hands the code to storage, so listeners run before the
 * new language is stored.
 */
#include "add_controller_cubit.h"

#include "storg/app_storg.h"

AppControllerCubit::AppControllerCubit(AppStorg &storg, const QString &lang, QObject *parent)
    : QObject(parent), m_storg(storg), m_state{lang}
{
}

void AppControllerCubit::changeLang(const QString &code)
{
    emitState(m_state.copyWith(code));
    m_storg.setLang(code);
}

void AppControllerCubit::emitState(AppControllerState next)
{
    // Choosing the current language again sends no signal, though changeLang() still stores it.
    if (next == m_state)
        return;
    m_state = std::move(next);
    emit stateChanged(m_state);
}
