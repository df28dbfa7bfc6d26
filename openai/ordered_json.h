#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <initializer_list>
#include <utility>

// Compact UTF-8 JSON with keys in the order written (QJsonObject would sort them).
namespace OrderedJson {
QByteArray string(const QString &text);
inline QByteArray boolean(bool value) { return value ? QByteArrayLiteral("true") : QByteArrayLiteral("false"); }
inline QByteArray number(qint64 value) { return QByteArray::number(value); }
QByteArray array(const QList<QByteArray> &values);
// Each pair is a key and an already-written value.
QByteArray object(std::initializer_list<std::pair<const char *, QByteArray>> members);
} // namespace OrderedJson
