/*
 * Builds a library item from JSON by checking the value's shape first and copying its fields only
 * when no problem was found.
 */
#include "single_library.h"

#include "core/text_error.h"
#include "data/helper/library_format.h"

#include <QJsonArray>
#include <QJsonObject>

SingleLibrary SingleLibrary::fromJson(const QJsonValue &json)
{
    const QStringList problems = LibraryFormat::itemProblems(json);
    // This check must come first: the conversions below do not fail on a wrong type but give an
    // empty string, an empty array or false.
    if (!problems.isEmpty())
        throw TextError(problems.first());
    const QJsonObject object = json.toObject();
    SingleLibrary item;
    item.cmd = object.value(QStringLiteral("cmd")).toString();
    item.act = object.value(QStringLiteral("act")).toString();
    item.prompt = object.value(QStringLiteral("prompt")).toString();
    for (const QJsonValue tag : object.value(QStringLiteral("tags")).toArray())
        item.tags << tag.toString();
    item.enable = object.value(QStringLiteral("enable")).toBool();
    return item;
}
