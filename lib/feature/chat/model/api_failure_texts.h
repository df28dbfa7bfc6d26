#pragma once
#include "app_localizations_generated.h"

#include <QString>

// The three failure texts of the model services, in the interface language of the moment they are
// taken, so a call can keep them across its waits.
struct ApiFailureTexts {
    QString noInternetConnection;
    QString processCanceled;
    QString somethingWentWrong;

    static ApiFailureTexts from(const AppLocalizations &texts)
    {
        return {texts.noInternetConnection(), texts.processCanceled(), texts.somethingWentWrong()};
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
};
