#pragma once
#include "config/enum/lang_chat.h"

#include <QString>

// A stretch of text in one language.
struct WordLang {
    QString text;
    LangChat lang = LangChat::ar;

    bool operator==(const WordLang &) const = default;
};
