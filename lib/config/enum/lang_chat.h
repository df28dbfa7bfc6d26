#pragma once
#include <QString>
#include <array>
#include <optional>

// The languages an answer, or a run of text read aloud, can be in.
enum class LangChat { ar, es, en, fr, tr, de, hi, ru, zh, ur, tw };

inline constexpr std::array<LangChat, 11> allLangChat{LangChat::ar, LangChat::es, LangChat::en, LangChat::fr,
                                                     LangChat::tr, LangChat::de, LangChat::hi, LangChat::ru,
                                                     LangChat::zh, LangChat::ur, LangChat::tw};

QString langChatName(LangChat lang);
std::optional<LangChat> langChatFromName(const QString &name);
