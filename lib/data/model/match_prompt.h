#pragma once
#include "config/enum/type_widget_dialog_intro_page.h"

#include <QHashFunctions>
#include <QString>

// One fill-in field of a template: the text between its two '#' signs, and its kind.
struct MatchPrompt {
    QString text;
    TypeWidgetDialogIntroPage type = TypeWidgetDialogIntroPage::editText;

    bool operator==(const MatchPrompt &) const = default;
};

inline size_t qHash(const MatchPrompt &match, size_t seed = 0)
{
    return qHashMulti(seed, match.text, static_cast<int>(match.type));
}
