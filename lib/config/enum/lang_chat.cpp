/*
 * Converts between LangChat values and their codes; the table is indexed by enum value, so both
 * must keep the same order.
 */
#include "lang_chat.h"

QString langChatName(LangChat lang)
{
    static const char *const names[] = {"ar", "es", "en", "fr", "tr", "de", "hi", "ru", "zh", "ur", "tw"};
    return QLatin1String(names[static_cast<int>(lang)]);
}

std::optional<LangChat> langChatFromName(const QString &name)
{
    for (LangChat lang : allLangChat) {
        if (langChatName(lang) == name)
            return lang;
    }
    return std::nullopt;
}
