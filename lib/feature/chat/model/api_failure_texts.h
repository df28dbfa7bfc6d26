#pragma once
#include "app_localizations_generated.h"

#include <QString>
#include <optional>

// The failure texts of the model services, in the interface language of the moment they are taken,
// so a call can keep them across its waits.
struct ApiFailureTexts {
    QString noInternetConnection;
    QString processCanceled;
    QString somethingWentWrong;
    QString serviceRefusedKey;
    QString tooManyRequests;

    static ApiFailureTexts from(const AppLocalizations &texts)
    {
        return {texts.noInternetConnection(), texts.processCanceled(), texts.somethingWentWrong(),
                texts.serviceRefusedKey(), texts.tooManyRequests()};
    }

    // A failure before any answer came: cancelled, timed out, or anything else (logged).
    QString forFailure(const QString &failure) const
    {
        if (failure.contains(QLatin1String("Cancel")))
            return processCanceled;
        if (failure.contains(QLatin1String("TimeoutException")))
            return noInternetConnection;
        return somethingWentWrong;
    }

    // The statuses that say what happened better than any of the texts above: the key was refused,
    // or the service wants fewer requests.
    static bool hasTextFor(int status) { return status == 401 || status == 403 || status == 429; }
    std::optional<QString> forStatus(int status) const
    {
        if (status == 401 || status == 403)
            return serviceRefusedKey;
        if (status == 429)
            return tooManyRequests;
        return std::nullopt;
    }
};
