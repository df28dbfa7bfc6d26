/*
 * Turns the progress of the library load into HomeState values and signals each change. The
 * constructor starts one of two coroutines: an API load when the library holds no items, or a
 * plain publishing of the category names when it does. Both coroutines and the small setters hand
 * their new state to emitState, which stores it and then emits. After each co_await a QPointer is
 * checked, because the cubit may be destroyed while the coroutine is suspended.
 */
#include "home_cubit.h"

#include "app_scope.h"
#include "core/precise_wait.h"
#include "core/text_error.h"
#include "data/helper/libraries.h"

#include <QDebug>
#include <QPointer>

HomeCubit::HomeCubit(AppScope &scope, QObject *parent)
    : QObject(parent), m_scope(scope), m_renskoLibrary(scope.libraryRensko())
{
    if (!m_renskoLibrary.items().has_value())
        getDataFromApi();
    else
        setRenskoData();
}

void HomeCubit::emitState(HomeState next)
{
    // The first state goes out even when it equals the default one; after that a repeated state is
    // dropped.
    if (m_emitted && next == m_state)
        return;
    m_emitted = true;
    m_state = std::move(next);
    emit stateChanged(m_state);
}

QStringList HomeCubit::categoryNames() const
{
    QStringList names;
    for (const RoutesLibrary &route : m_renskoLibrary.getFirstRoot())
        names << route.name;
    return names;
}

QCoro::Task<> HomeCubit::getDataFromApi()
{
    QPointer<HomeCubit> self(this);
    try {
        co_await waitAtLeast(std::chrono::milliseconds(settleMs));
        if (!self)
            co_return;
        // An empty argument keeps the old value, so the names already shown stay during loading.
        emitState(m_state.copyWith({}, DialogType::loading));
        co_await m_renskoLibrary.loadFromApi(m_scope);
        if (!self)
            co_return;
        const QStringList names = categoryNames();
        co_await waitAtLeast(std::chrono::milliseconds(settleMs));
        if (!self)
            co_return;
        emitState(m_state.copyWith(names, DialogType::loaded));
    } catch (const TextError &error) {
        if (!self)
            co_return;
        qDebug().noquote() << "home: library load failed:" << error.text();
        emitState(m_state.copyWith({}, DialogType::error, error.text()));
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        const QString text = QString::fromUtf8(error.what());
        qDebug().noquote() << "home: library load failed:" << text;
        emitState(m_state.copyWith({}, DialogType::error, text));
    }
}

QCoro::Task<> HomeCubit::setRenskoData()
{
    QPointer<HomeCubit> self(this);
    co_await waitAtLeast(std::chrono::milliseconds(settleMs));
    if (!self)
        co_return;
    try {
        emitState(m_state.copyWith(categoryNames()));
    } catch (const std::exception &error) {
        qDebug().noquote() << "home: reading the library failed:" << error.what();
    }
}

void HomeCubit::setDataSend(const QVariantMap &map)
{
    // The same map twice in a row emits once, as the states are equal; reSetDataSend in between
    // lets an identical request through again.
    emitState(m_state.copyWith({}, {}, {}, map));
}

void HomeCubit::reSetDataSend()
{
    emitState(m_state.copyWith({}, {}, {}, QVariantMap{{QStringLiteral("close"), true}}));
}

void HomeCubit::skipLoadLibrary()
{
    emitState(m_state.copyWith({}, DialogType::skip));
}

void HomeCubit::showAboutDialog()
{
    emitState(m_state.copyWith({}, DialogType::showAbout));
}

void HomeCubit::resetDialog()
{
    emitState(m_state.copyWith({}, DialogType::init));
}
