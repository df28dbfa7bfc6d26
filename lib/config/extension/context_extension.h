#pragma once
#include "app_scope.h"

#include <QString>

class AppConfig;

// Language shortcuts every screen reads from its scope.
class ContextExtension {
public:
    explicit ContextExtension(const AppScope &scope) : m_scope(scope) {}

    const AppLocalizations &langKey() const { return m_scope.langKey(); }
    bool isArabicLang() const { return langKey().localeName() == QLatin1String("ar"); }
    template <typename T> T getValueBaseInLang(T ar, T en, T tr, T tw) const
    {
        return valueForLang(langKey().localeName(), std::move(ar), std::move(en), std::move(tr), std::move(tw));
    }
    QString fontFamily() const;
    AppConfig &appConfig() const { return m_scope.appConfig(); }
    bool isWindows() const { return true; }
    Qt::LayoutDirection layoutDirection() const { return isArabicLang() ? Qt::RightToLeft : Qt::LeftToRight; }

    // The first value for "ar" and for any code that is not one of the four.
    template <typename T> static T valueForLang(const QString &code, T ar, T en, T tr, T tw)
    {
        if (code == QLatin1String("en"))
            return en;
        if (code == QLatin1String("tr"))
            return tr;
        if (code == QLatin1String("tw"))
            return tw;
        return ar;
    }

private:
    const AppScope &m_scope;
};
