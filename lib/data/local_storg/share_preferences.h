#pragma once
#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

class PreferencesStore;

// The per-day usage counter behind the daily word quota.
class SharePreferencesClass : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;
    explicit SharePreferencesClass(PreferencesStore *store, Clock now = &QDateTime::currentDateTime, QObject *parent = nullptr);

    QCoro::Task<PreferencesStore *> init();
    QCoro::Task<std::optional<qint64>> getNumberOfWord();
    QCoro::Task<> saveNumberOfWord(int count);
    QCoro::Task<> saveNumberOfMassage(int count);

    // "d-m-yyyy" of the local date, without leading zeros.
    static QString dayKey(const QDateTime &moment);

private:
    QCoro::Task<PreferencesStore *> handle();

    QPointer<PreferencesStore> m_platformStore;
    QPointer<PreferencesStore> m_handle;
    Clock m_now;
};
