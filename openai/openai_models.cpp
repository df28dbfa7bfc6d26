/*
 * Writes chat messages as JSON and decodes streamed answer chunks straight from their bytes.
 * fromJson passes one JsonReader by reference through readChoice and readDelta down to the value
 * readers, so they share its cursor and its failed state. Each helper must consume the value it
 * was called for. A value of an unexpected type is skipped and leaves a default, while malformed
 * text fails the reader and ends as an OpenAIFormatException in fromJson.
 */
#include "openai_models.h"

#include "openai_exceptions.h"
#include "ordered_json.h"

#include "json_reader.h"

#include <climits>
#include <cmath>

QString openAIChatMessageRoleName(OpenAIChatMessageRole role)
{
    switch (role) {
    case OpenAIChatMessageRole::system: return QStringLiteral("system");
    case OpenAIChatMessageRole::assistant: return QStringLiteral("assistant");
    // Leaves the switch for the shared return, which also covers a value outside the enum.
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

std::optional<QString> optionalString(JsonReader &reader)
{
    // A null or other non-string is still skipped, as the enclosing object goes on reading from
    // the cursor. An empty string gives a present but empty value, unlike null.
    if (reader.peek() != JsonReader::Type::String) {
        reader.skipValue();
        return std::nullopt;
    }
    QString text;
    if (!reader.readString(text))
        return std::nullopt;
    return text;
}

// A whole number within the range of int, else 0 (as QJsonValue::toInt).
int wholeNumber(JsonReader &reader)
{
    if (reader.peek() != JsonReader::Type::Number) {
        reader.skipValue();
        return 0;
    }
    double value = 0;
    // The range is checked before the cast, which would be undefined outside int. So 3.0 gives 3,
    // while 2.5 and 3e10 give 0.
    if (!reader.readNumber(value) || value != std::floor(value) || value < INT_MIN || value > INT_MAX)
        return 0;
    return int(value);
}

OpenAIStreamChatCompletionChoiceDeltaModel readDelta(JsonReader &reader)
{
    OpenAIStreamChatCompletionChoiceDeltaModel delta;
    if (reader.peek() != JsonReader::Type::Object) {
        reader.skipValue();
        return delta;
    }
    reader.readObject([&](QByteArrayView key) {
        if (key == "role")
            delta.role = optionalString(reader);
        else if (key == "content")
            delta.content = optionalString(reader);
        else if (key == "reasoning_content")
            delta.reasoningContent = optionalString(reader);
        else if (key == "reasoning")
            delta.reasoning = optionalString(reader);
        else
            reader.skipValue();
        // The helpers return values rather than success, so the reader's own state decides whether
        // to go on.
        return reader.ok();
    });
    return delta;
}

OpenAIStreamChatCompletionChoiceModel readChoice(JsonReader &reader)
{
    OpenAIStreamChatCompletionChoiceModel choice;
    if (reader.peek() != JsonReader::Type::Object) {
        reader.skipValue();
        return choice;
    }
    reader.readObject([&](QByteArrayView key) {
        if (key == "index")
            choice.index = wholeNumber(reader);
        else if (key == "delta")
            choice.delta = readDelta(reader);
        else if (key == "finish_reason")
            choice.finishReason = optionalString(reader);
        else
            reader.skipValue();
        return reader.ok();
    });
    return choice;
}

} // namespace

QDateTime OpenAIStreamChatCompletionModel::createdAt(double seconds)
{
    // Negated so that NaN, which fails every comparison, also becomes 0. The bound keeps the
    // milliseconds within qint64: 9.2e15 * 1000 is 9.2e18, just below its maximum of about
    // 9.22e18.
    if (!(std::abs(seconds) < 9.2e15))
        seconds = 0;
    return QDateTime::fromMSecsSinceEpoch(qint64(seconds) * 1000, Qt::UTC);
}

// A later member of the same name replaces an earlier one.
OpenAIStreamChatCompletionModel OpenAIStreamChatCompletionModel::fromJson(QByteArrayView json)
{
    JsonReader reader(json);
    if (reader.peek() != JsonReader::Type::Object)
        throw OpenAIFormatException(QStringLiteral("a stream event is not a JSON object"));
    OpenAIStreamChatCompletionModel model;
    // A chunk without "created" keeps the epoch.
    model.created = createdAt(0);
    bool hasChoices = false;
    reader.readObject([&](QByteArrayView key) {
        if (key == "id") {
            model.id = optionalString(reader).value_or(QString());
        } else if (key == "created") {
            double seconds = 0;
            if (reader.peek() == JsonReader::Type::Number)
                reader.readNumber(seconds);
            else
                reader.skipValue();
            model.created = createdAt(seconds);
        } else if (key == "choices") {
            // Cleared so that a repeated member does not add to the earlier list. If the later one
            // is not an array, hasChoices turns false again and the chunk is rejected.
            model.choices.clear();
            hasChoices = reader.peek() == JsonReader::Type::Array;
            if (!hasChoices)
                return reader.skipValue();
            return reader.readArray([&] {
                model.choices.append(readChoice(reader));
                return reader.ok();
            });
        } else {
            reader.skipValue();
        }
        return reader.ok();
    });
    // finish also rejects text left after the closing brace, such as a second object.
    if (!reader.ok() || !reader.finish())
        throw OpenAIFormatException(QStringLiteral("a stream event is not a JSON object"));
    // An empty array passes this check; a missing or non-array "choices" does not.
    if (!hasChoices)
        throw OpenAIFormatException(QStringLiteral("a stream chunk has no list of choices"));
    return model;
}
