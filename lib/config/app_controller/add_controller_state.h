/*
 * Holds the language code as a plain value, so two states compare by content.
 */
#pragma once
#include <QLocale>
#include <QString>

struct AppControllerState {
    QString locale = QStringLiteral("ar");

    AppControllerState copyWith(const QString &newLocale) const { return AppControllerState{newLocale}; }
    bool operator==(const AppControllerState &) const = default;
};
