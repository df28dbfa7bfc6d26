#pragma once
#include <QObject>
#include <QString>
#include <optional>

// Persistent integer preferences; writes reach the disk when the call returns.
class PreferencesStore : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual std::optional<qint64> getInt(const QString &key) const = 0;
    virtual bool setInt(const QString &key, qint64 value) = 0;
};
