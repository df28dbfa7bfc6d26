/*
 * Turns the person's choice into JSON and back. Values at their default are left out, and a
 * missing entry reads back as that default. Both directions share the key names above, so renaming
 * one makes values already written under the old name read as unset.
 */
#include "user_service_choice.h"

namespace {
const QLatin1String serverKey("server");
const QLatin1String chatModelKey("chatModel");
const QLatin1String transcriptionModelKey("transcriptionModel");
const QLatin1String builtInVoiceKey("builtInVoice");
} // namespace

QJsonObject UserServiceChoice::toJson() const
{
    QJsonObject json;
    if (!server.isEmpty())
        json.insert(serverKey, server);
    if (!chatModel.isEmpty())
        json.insert(chatModelKey, chatModel);
    if (!transcriptionModel.isEmpty())
        json.insert(transcriptionModelKey, transcriptionModel);
    if (builtInVoice)
        json.insert(builtInVoiceKey, true);
    return json;
}

UserServiceChoice UserServiceChoice::fromJson(const QJsonObject &json)
{
    // The values are matched to the struct by position, so reordering its text fields would swap
    // them without a compile error.
    return {json.value(serverKey).toString(), json.value(chatModelKey).toString(),
            json.value(transcriptionModelKey).toString(), json.value(builtInVoiceKey).toBool(false)};
}
