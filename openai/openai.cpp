/*
 * Keeps the key in one function-local optional, whose emptiness, not an empty key, means that none
 * was set.
 */
#include "openai.h"

#include <optional>

namespace {
std::optional<OpenAI> &holder()
{
    static std::optional<OpenAI> instance;
    return instance;
}
} // namespace

void OpenAI::setApiKey(QString apiKey)
{
    OpenAI next;
    next.m_apiKey = std::move(apiKey);
    holder() = std::move(next);
}

const OpenAI &OpenAI::instance()
{
    if (!holder())
        throw MissingApiKeyException();
    return *holder();
}
