#pragma once
#include "user_service_choice.h"

#include <QString>

class AppScope;
struct AppSettings;

// Where a value in effect comes from: the maker's configuration (or the prompt library, for the key),
// the person's own choice, or nowhere (no key at all).
enum class ServiceOrigin { standard, yours, none };

// The chat service a request uses: the person's choices over the configuration. The person's key wins;
// the prompt library's key goes only to the configured server, never to an address the person typed.
struct EffectiveService {
    QString server;
    ServiceOrigin serverOrigin = ServiceOrigin::standard;
    QString chatModel;
    ServiceOrigin chatModelOrigin = ServiceOrigin::standard;
    QString transcriptionModel;
    ServiceOrigin transcriptionModelOrigin = ServiceOrigin::standard;
    QString apiKey;
    ServiceOrigin keyOrigin = ServiceOrigin::none;

    bool operator==(const EffectiveService &other) const = default;

    static EffectiveService resolve(const AppSettings &settings, const UserServiceChoice &choice,
                                    const QString &libraryKey, const QString &userKey);
    // What the next request of this app uses, read afresh each time.
    static EffectiveService of(const AppScope &scope);

    // Started without a configuration file, no key anywhere and the standard server: a question cannot
    // get an answer until the person names a key or a server of their own.
    bool wantsSetup(const AppSettings &settings) const;
};

// Two addresses of the same server, whatever case, trailing slashes or default port they are written with.
bool sameServer(const QString &a, const QString &b);
