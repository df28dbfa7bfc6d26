/*
 * Prepares settings and storage so that the voice calls reach one given server with their
 * credentials in place.
 */
#include "voice_fixture.h"

#include "config/app_controller/storg/app_storg.h"

AppSettings VoiceFixture::settingsFor(const QString &serviceBaseUrl, AppSettings settings)
{
    settings.openAiBaseUrl = serviceBaseUrl;
    settings.chatbaseBaseUrl = serviceBaseUrl;
    settings.speechGenBaseUrl = serviceBaseUrl;
    settings.translateBaseUrl = serviceBaseUrl;
    // Only an empty token or email is filled in, so a test can pass its own; the addresses above
    // are replaced regardless.
    if (settings.speechGenToken.isEmpty())
        settings.speechGenToken = QLatin1String(speechGenToken);
    if (settings.speechGenEmail.isEmpty())
        settings.speechGenEmail = QLatin1String(speechGenEmail);
    return settings;
}

VoiceFixture::VoiceFixture(const QString &serviceBaseUrl, AppSettings settings, const QString &language)
    : env(settingsFor(serviceBaseUrl, std::move(settings)), language), api(env.scope())
{
    env.scope().appStorg().setApiKey(QLatin1String(apiKey));
}
