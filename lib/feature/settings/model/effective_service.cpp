/*
 * Works out which server, models and key apply by laying the person's choices over the
 * configuration, and records where each value came from. of() gathers the inputs from the scope
 * and resolve() does the work on plain values. sameServer() compares addresses after evening out
 * differences in spelling.
 */
#include "effective_service.h"

#include "app_scope.h"
#include "config/app_controller/storg/app_storg.h"
#include "config/settings/app_settings.h"
#include "key_choice.h"

#include <QUrl>

namespace {

// Trailing slashes, the case of scheme and host and a default port don't count; the case of the
// path does.
QUrl normalised(const QString &address)
{
    QString text = address.trimmed();
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    QUrl url(text);
    url.setScheme(url.scheme().toLower());
    url.setHost(url.host().toLower());
    // An explicit 443 under https becomes -1, the value for no port, so both spellings compare
    // equal; 8443 stays.
    if (url.port() == (url.scheme() == QLatin1String("https") ? 443 : 80))
        url.setPort(-1);
    return url;
}

} // namespace

bool sameServer(const QString &a, const QString &b)
{
    return normalised(a) == normalised(b);
}

EffectiveService EffectiveService::resolve(const AppSettings &settings, const UserServiceChoice &choice,
                                           const QString &libraryKey, const QString &userKey)
{
    EffectiveService s;
    const auto pick = [](const QString &own, const QString &standard, QString &value, ServiceOrigin &origin) {
        // A blank choice counts as none and falls back to the configuration.
        const bool mine = !own.trimmed().isEmpty();
        value = mine ? own.trimmed() : standard;
        origin = mine ? ServiceOrigin::yours : ServiceOrigin::standard;
    };
    pick(choice.server, settings.openAiBaseUrl, s.server, s.serverOrigin);
    pick(choice.chatModel, settings.chatModel, s.chatModel, s.chatModelOrigin);
    pick(choice.transcriptionModel, settings.transcriptionModel, s.transcriptionModel, s.transcriptionModelOrigin);
    // Has to follow the server's pick, because which key may be used depends on the server in
    // effect.
    s.apiKey = keyForServer(s.server, settings.openAiBaseUrl, libraryKey, userKey);
    if (!s.apiKey.isEmpty())
        s.keyOrigin = userKey.isEmpty() ? ServiceOrigin::standard : ServiceOrigin::yours;
    return s;
}

EffectiveService EffectiveService::of(const AppScope &scope)
{
    const AppStorg &storg = scope.appStorg();
    return resolve(scope.settings(), storg.getUserService(), storg.getApiKey(), storg.getUserApiKey());
}

bool EffectiveService::wantsSetup(const AppSettings &settings) const
{
    return settings.fileMissing && apiKey.isEmpty() && serverOrigin == ServiceOrigin::standard;
}
