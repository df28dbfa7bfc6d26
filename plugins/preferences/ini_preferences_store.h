#pragma once
#include "platform/preferences_store.h"

#include <QSettings>

// Preferences in an INI file in the app's data folder, flushed on every write.
class IniPreferencesStore : public PreferencesStore {
    Q_OBJECT
public:
    explicit IniPreferencesStore(const QString &filePath, QObject *parent = nullptr);
    std::optional<qint64> getInt(const QString &key) const override;
    bool setInt(const QString &key, qint64 value) override;

private:
    mutable QSettings m_settings;
};
