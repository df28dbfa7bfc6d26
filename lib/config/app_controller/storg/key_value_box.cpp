/*
 * Keeps a JSON object in memory and writes all of it back on each change. Opening creates the
 * folder and loads the file; a missing file gives an empty box, and an unusable one is renamed
 * aside first. Reads are served from memory, and the changing methods return whether the save
 * succeeded.
 */
#include "key_value_box.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

KeyValueBox KeyValueBox::open(const QString &folder, const QString &name)
{
    QDir().mkpath(folder);
    KeyValueBox box(QDir(folder).filePath(name + QStringLiteral(".json")));
    QFile file(box.m_path);
    if (!file.exists())
        return box;
    QJsonParseError error{};
    QJsonDocument doc;
    if (file.open(QIODevice::ReadOnly))
        doc = QJsonDocument::fromJson(file.readAll(), &error);
    file.close();
    // If the file could not be opened, the document is still null and fails this test, so it is
    // treated like damaged content.
    if (doc.isObject() && error.error == QJsonParseError::NoError) {
        box.m_entries = doc.object();
        return box;
    }
    const QString kept = box.m_path + QStringLiteral(".damaged-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss"));
    QFile::rename(box.m_path, kept);
    qWarning().noquote() << "storage: box" << name << "was unreadable; starting with defaults, old file kept as" << kept;
    return box;
}

QString KeyValueBox::get(const QString &key, const QString &fallback) const
{
    const auto value = m_entries.value(key);
    // A value of another type gives the fallback, just as a missing key does.
    return value.isString() ? value.toString() : fallback;
}

bool KeyValueBox::put(const QString &key, const QString &value)
{
    // The change stays in memory even if saving fails, so the next successful save includes it.
    m_entries.insert(key, value);
    return save();
}

QJsonObject KeyValueBox::getObject(const QString &key) const
{
    return m_entries.value(key).toObject();
}

bool KeyValueBox::putObject(const QString &key, const QJsonObject &value)
{
    m_entries.insert(key, value);
    return save();
}

bool KeyValueBox::remove(const QString &key)
{
    m_entries.remove(key);
    return save();
}

bool KeyValueBox::save() const
{
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning().noquote() << "storage: cannot write" << m_path;
        return false;
    }
    file.write(QJsonDocument(m_entries).toJson(QJsonDocument::Indented));
    // Set before commit(), so the new file already has owner-only permissions when it takes the
    // old one's place.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // An earlier write error makes commit() fail and leaves the old file in place, so this one
    // result covers write() too.
    return file.commit();
}
