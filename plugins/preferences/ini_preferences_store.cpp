/*
 * Keeps 64-bit integers under a "counters/" prefix in an INI file, so key "runs" is stored as
 * "counters/runs".
 */
#include "ini_preferences_store.h"

IniPreferencesStore::IniPreferencesStore(const QString &filePath, QObject *parent)
    : PreferencesStore(parent), m_settings(filePath, QSettings::IniFormat)
{
}

std::optional<qint64> IniPreferencesStore::getInt(const QString &key) const
{
    const QVariant value = m_settings.value(QStringLiteral("counters/") + key);
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    // Missing keys and non-numeric text both give nullopt, distinct from a stored 0.
    if (!value.isValid() || !ok)
        return std::nullopt;
    return number;
}

bool IniPreferencesStore::setInt(const QString &key, qint64 value)
{
    m_settings.setValue(QStringLiteral("counters/") + key, value);
    // setValue only changes memory; sync writes the file, so that status can report a failed
    // write.
    m_settings.sync();
    return m_settings.status() == QSettings::NoError;
}
