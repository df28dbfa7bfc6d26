/*
 * Keeps a running count for each local day in a preferences store, under a key made from the date.
 * The methods work out the day's key, obtain the store, then read it or add to it. Without a
 * store, reading gives no value and an addition is dropped.
 */
#include "share_preferences.h"

#include "platform/preferences_store.h"

SharePreferencesClass::SharePreferencesClass(PreferencesStore *store, Clock now, QObject *parent)
    : QObject(parent), m_platformStore(store), m_now(std::move(now))
{
}

QString SharePreferencesClass::dayKey(const QDateTime &moment)
{
    // The moment is converted before its date is taken: 22:30 UTC on 4 March is already 5 March at
    // UTC+3, so the key starts with 5-3.
    const QDate d = moment.toLocalTime().date();
    return QStringLiteral("%1-%2-%3").arg(d.day()).arg(d.month()).arg(d.year());
}

QCoro::Task<PreferencesStore *> SharePreferencesClass::init()
{
    co_return m_platformStore.data();
}

QCoro::Task<PreferencesStore *> SharePreferencesClass::handle()
{
    // A QPointer turns null when its object is destroyed, so init is asked again then as well as
    // on first use.
    if (!m_handle)
        m_handle = co_await init();
    co_return m_handle.data();
}

QCoro::Task<std::optional<qint64>> SharePreferencesClass::getNumberOfWord()
{
    const QString key = dayKey(m_now());
    PreferencesStore *store = co_await handle();
    if (!store)
        co_return std::nullopt;
    co_return store->getInt(key);
}

// Each read-add-write below runs without a wait between its read and its write, so two additions
// on the single event loop never interleave and none is lost.
QCoro::Task<> SharePreferencesClass::saveNumberOfWord(int count)
{
    // The day is fixed before the wait, so words counted just before midnight stay on that day.
    const QString key = dayKey(m_now());
    PreferencesStore *store = co_await handle();
    if (!store)
        co_return;
    const qint64 current = store->getInt(key).value_or(0);
    store->setInt(key, current + count);
}

QCoro::Task<> SharePreferencesClass::saveNumberOfMassage(int count)
{
    PreferencesStore *store = co_await init();
    const QString key = dayKey(m_now());
    if (!store)
        co_return;
    // Uses the same key as saveNumberOfWord, so both add to one total: 120 stored and a count of
    // 30 leave 150.
    store->setInt(key, store->getInt(key).value_or(0) + count);
}
