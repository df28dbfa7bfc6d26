#pragma once
#include "openai_exceptions.h"

#include <QString>

// The API key for the whole process: one value, replaced by every request that sets it.
class OpenAI {
public:
    static void setApiKey(QString apiKey);
    // Throws MissingApiKeyException before any key was set.
    static const OpenAI &instance();

    const QString &apiKey() const { return m_apiKey; }

private:
    QString m_apiKey;
};
