#pragma once
#include <QString>
#include <QStringList>

// The fault modes switched on for a request: one mode or several joined by commas.
class FaultModes {
public:
    explicit FaultModes(const QString &fault) : m_modes(fault.split(QLatin1Char(','), Qt::SkipEmptyParts)) {}
    bool has(const char *mode) const { return m_modes.contains(QLatin1String(mode)); }
    // The number after "mode:" (as in "error-body:401"), the fallback when the mode has none, or -1
    // when the mode is not on.
    int value(const char *mode, int fallback) const
    {
        for (const QString &m : m_modes) {
            if (m == QLatin1String(mode))
                return fallback;
            if (m.startsWith(QLatin1String(mode) + QLatin1Char(':')))
                return m.section(QLatin1Char(':'), 1).toInt();
        }
        return -1;
    }
    // The text after "mode:" (as in "server:vllm"), or "" when the mode is not on.
    QString text(const char *mode) const
    {
        const QString prefix = QLatin1String(mode) + QLatin1Char(':');
        for (const QString &m : m_modes) {
            if (m.startsWith(prefix))
                return m.mid(prefix.size());
        }
        return {};
    }

private:
    QStringList m_modes;
};
