#pragma once
#include <QJsonObject>
#include <QString>

// A named box of text entries kept as one JSON file, loaded whole when opened.
// Every write replaces the file atomically, so a crash mid-write leaves the previous box intact.
class KeyValueBox {
public:
    // A corrupt or unreadable file is kept beside the new, empty box and logged once.
    static KeyValueBox open(const QString &folder, const QString &name);

    bool contains(const QString &key) const { return m_entries.contains(key); }
    QString get(const QString &key, const QString &fallback = {}) const;
    bool put(const QString &key, const QString &value);
    // An entry that is a JSON object; anything else reads as an empty object.
    QJsonObject getObject(const QString &key) const;
    bool putObject(const QString &key, const QJsonObject &value);
    bool remove(const QString &key);
    QString filePath() const { return m_path; }

private:
    explicit KeyValueBox(QString path) : m_path(std::move(path)) {}
    bool save() const;

    QString m_path;
    QJsonObject m_entries;
};
