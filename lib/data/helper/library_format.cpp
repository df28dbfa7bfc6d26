/*
 * Checks a library document's structure and words the complaints about it. parseDocument turns
 * text into the top-level array, or throws with a line and column from positionInText.
 * headerProblems and itemProblems then judge single elements and return messages instead of
 * throwing, so a caller can show all of them or just the first.
 */
#include "library_format.h"

#include "core/text_error.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace LibraryFormat {

namespace {

QString quoted(const QString &key)
{
    return QLatin1Char('"') + key + QLatin1Char('"');
}

// Adds at most one message for the key, keeping an absent key apart from one of the wrong type. An
// empty string passes.
void requireString(const QJsonObject &object, const QString &key, QStringList &problems)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined())
        problems << QStringLiteral("%1 is missing").arg(quoted(key));
    else if (!value.isString())
        problems << QStringLiteral("%1 must be a string, found %2").arg(quoted(key), kindOf(value));
}

} // namespace

QString kindOf(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("a boolean");
    case QJsonValue::Double: return QStringLiteral("a number");
    case QJsonValue::String: return QStringLiteral("a string");
    case QJsonValue::Array: return QStringLiteral("an array");
    case QJsonValue::Object: return QStringLiteral("an object");
    case QJsonValue::Undefined: break;
    }
    return QStringLiteral("nothing");
}

// Goes through all the keys and collects every problem; only a value that is not an object ends
// the check early, as it has no keys to read.
QStringList itemProblems(const QJsonValue &item)
{
    if (!item.isObject())
        return {QStringLiteral("an item must be an object, found %1").arg(kindOf(item))};
    const QJsonObject object = item.toObject();
    QStringList problems;
    requireString(object, QStringLiteral("cmd"), problems);
    requireString(object, QStringLiteral("act"), problems);
    requireString(object, QStringLiteral("prompt"), problems);

    const QJsonValue tags = object.value(QStringLiteral("tags"));
    if (tags.isUndefined()) {
        problems << QStringLiteral("\"tags\" is missing");
    } else if (!tags.isArray()) {
        problems << QStringLiteral("\"tags\" must be an array of strings, found %1").arg(kindOf(tags));
    } else {
        const QJsonArray list = tags.toArray();
        // Each wrong tag gets its own message, numbered from 0.
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (!list.at(i).isString())
                problems << QStringLiteral("\"tags\" must hold only strings, tag %1 is %2").arg(i).arg(kindOf(list.at(i)));
        }
    }

    // The rule about an empty tag list is tested last, once "enable" is known to be true and
    // "tags" to be an array, so a missing or mistyped "tags" is not reported twice.
    const QJsonValue enable = object.value(QStringLiteral("enable"));
    if (enable.isUndefined())
        problems << QStringLiteral("\"enable\" is missing");
    else if (!enable.isBool())
        problems << QStringLiteral("\"enable\" must be a boolean, found %1").arg(kindOf(enable));
    else if (enable.toBool() && tags.isArray() && tags.toArray().isEmpty())
        problems << QStringLiteral("an enabled item needs at least one tag (its top-level category)");
    return problems;
}

QStringList headerProblems(const QJsonValue &header)
{
    if (header.isNull())
        return {};
    if (!header.isObject())
        return {QStringLiteral("the header must be an object or null, found %1").arg(kindOf(header))};
    const QJsonObject object = header.toObject();
    QStringList problems;
    requireString(object, QStringLiteral("key"), problems);
    requireString(object, QStringLiteral("source"), problems);
    return problems;
}

QJsonArray parseDocument(const QString &text)
{
    QJsonParseError error;
    const QByteArray bytes = text.toUtf8();
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        // The parser counts UTF-8 bytes while positionInText counts QString characters, so the
        // bytes before the error are decoded and measured. With one "é" ahead of it, byte offset 5
        // becomes character offset 4.
        const qsizetype at = QString::fromUtf8(bytes.left(error.offset)).size();
        throw TextError(QStringLiteral("the library document is not JSON: %1 at %2")
                            .arg(error.errorString(), positionInText(text, at)));
    }
    // A QJsonDocument that parsed holds either an array or an object, hence the fixed wording.
    if (!document.isArray())
        throw TextError(QStringLiteral("the library document must be a JSON array, found an object"));
    return document.array();
}

QString positionInText(const QString &text, qsizetype offset)
{
    // The offset is clamped to the text, so one past the end reports the end.
    offset = qBound<qsizetype>(0, offset, text.size());
    const QStringView before = QStringView(text).left(offset);
    const qsizetype line = before.count(QLatin1Char('\n')) + 1;
    const qsizetype column = offset - (before.lastIndexOf(QLatin1Char('\n')) + 1) + 1;
    return QStringLiteral("line %1, column %2").arg(line).arg(column);
}

} // namespace LibraryFormat
