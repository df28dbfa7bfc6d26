#pragma once
#include "config/enum/dialog_type.h"

#include <QStringList>
#include <QVariantMap>
#include <optional>

// What the home screen shows: the library's top-level categories, the dialog to show or close, the
// last load failure, and a pending request to open the chat.
struct HomeState {
    QStringList dataInPopupMenu;
    DialogType dialogType = DialogType::init;
    QString errorMassage;
    // The chat route's arguments; empty when there is no request, {"close": true} once it was carried out.
    QVariantMap dataSend;

    // dataSend is not kept: a copy that does not set it gets an empty map, so a request lives one state.
    HomeState copyWith(std::optional<QStringList> dataInPopupMenu = std::nullopt,
                       std::optional<DialogType> dialogType = std::nullopt,
                       std::optional<QString> errorMassage = std::nullopt,
                       std::optional<QVariantMap> dataSend = std::nullopt) const
    {
        return HomeState{dataInPopupMenu.value_or(this->dataInPopupMenu), dialogType.value_or(this->dialogType),
                         errorMassage.value_or(this->errorMassage), dataSend.value_or(QVariantMap())};
    }

    bool operator==(const HomeState &) const = default;
};
