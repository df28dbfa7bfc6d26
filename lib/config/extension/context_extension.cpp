/*
 * Picks the interface font by language; Twi gets an empty name, which AppText replaces with the
 * system font.
 */
#include "context_extension.h"

QString ContextExtension::fontFamily() const
{
    return getValueBaseInLang<QString>(QStringLiteral("Raleway"), QStringLiteral("Gotham font"),
                                       QStringLiteral("Gotham font"), QString());
}
