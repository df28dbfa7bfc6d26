#include "openai_models.h"

#include "openai_exceptions.h"
#include "ordered_json.h"

#include <QJsonArray>

QString openAIChatMessageRoleName(OpenAIChatMessageRole role)
{
    switch (role) {
    case OpenAIChatMessageRole::system: return QStringLiteral("system");
    case OpenAIChatMessageRole::assistant: return QStringLiteral("assistant");
    case OpenAIChatMessageRole::user: break;
    }
    return QStringLiteral("user");
}

QByteArray OpenAIChatCompletionChoiceMessageModel::toMap() const
{
    return OrderedJson::object({{"role", OrderedJson::string(openAIChatMessageRoleName(role))},
                                {"content", OrderedJson::string(content)}});
}

namespace {
std::optional<QString> optionalString(const QJsonObject &json, QLatin1String key)
{
    const QJsonValue value = json.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}
} // namespace

OpenAIStreamChatCompletionChoiceDeltaModel OpenAIStreamChatCompletionChoiceDeltaModel::fromMap(const QJsonObject &json)
{
    return {optionalString(json, QLatin1String("role")), optionalString(json, QLatin1String("content"))};
}

OpenAIStreamChatCompletionChoiceModel OpenAIStreamChatCompletionChoiceModel::fromMap(const QJsonObject &json)
{
    return {json.value(QLatin1String("index")).toInt(),
            OpenAIStreamChatCompletionChoiceDeltaModel::fromMap(json.value(QLatin1String("delta")).toObject()),
            optionalString(json, QLatin1String("finish_reason"))};
}

OpenAIStreamChatCompletionModel OpenAIStreamChatCompletionModel::fromMap(const QJsonObject &json)
{
    const QJsonValue choices = json.value(QLatin1String("choices"));
    if (!choices.isArray())
        throw OpenAIFormatException(QStringLiteral("a stream chunk has no list of choices"));
    OpenAIStreamChatCompletionModel model;
    model.id = json.value(QLatin1String("id")).toString();
    model.created = QDateTime::fromMSecsSinceEpoch(qint64(json.value(QLatin1String("created")).toDouble()) * 1000, Qt::UTC);
    const QJsonArray list = choices.toArray();
    model.choices.reserve(list.size());
    for (const QJsonValue &choice : list)
        model.choices.append(OpenAIStreamChatCompletionChoiceModel::fromMap(choice.toObject()));
    return model;
}
