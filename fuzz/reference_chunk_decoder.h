#pragma once
// The chunk decoder written the plain way, on Qt's JSON document, as the yardstick for the fast one.
#include "openai/openai_models.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <optional>

namespace ReferenceChunkDecoder {

inline std::optional<QString> optionalString(const QJsonObject &json, QLatin1String key)
{
    const QJsonValue value = json.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// None when the text is not a JSON object or has no list of choices.
inline std::optional<OpenAIStreamChatCompletionModel> decode(const QByteArray &text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject json = document.object();
    const QJsonValue choices = json.value(QLatin1String("choices"));
    if (!choices.isArray())
        return std::nullopt;
    OpenAIStreamChatCompletionModel model;
    model.id = json.value(QLatin1String("id")).toString();
    model.created = OpenAIStreamChatCompletionModel::createdAt(json.value(QLatin1String("created")).toDouble());
    for (const QJsonValue &value : choices.toArray()) {
        const QJsonObject choice = value.toObject();
        const QJsonObject delta = choice.value(QLatin1String("delta")).toObject();
        model.choices.append({choice.value(QLatin1String("index")).toInt(),
                              {optionalString(delta, QLatin1String("role")), optionalString(delta, QLatin1String("content")),
                               optionalString(delta, QLatin1String("reasoning_content")),
                               optionalString(delta, QLatin1String("reasoning"))},
                              optionalString(choice, QLatin1String("finish_reason"))});
    }
    return model;
}

} // namespace ReferenceChunkDecoder
