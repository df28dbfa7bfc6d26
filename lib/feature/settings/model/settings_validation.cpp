/*
 * Checks a Settings entry before it is kept. `checkSettings` collects the problems of all fields
 * instead of stopping at the first, so they can be shown together. The cleartext flag is worked
 * out beside them and does not make the entry invalid.
 */
#include "settings_validation.h"

#include <QHostAddress>
#include <QUrl>

namespace {

bool isHttpAddress(const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // An address carrying a user name or password is refused, and so is one with a space inside;
    // blanks at either end are trimmed first.
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty() && url.userInfo().isEmpty() && !address.trimmed().contains(QLatin1Char(' '));
}

bool hasBlankOrControl(const QString &text)
{
    for (const QChar c : text) {
        // The loop sees UTF-16 units, so a character stored as a surrogate pair is refused too.
        // Empty text passes, which is how an unchanged key gets through.
        if (c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format
            || c.isSurrogate())
            return true;
    }
    return false;
}

} // namespace

bool isCleartextOffMachine(const QString &address)
{
    const QUrl url(address.trimmed());
    if (url.scheme().toLower() != QLatin1String("http"))
        return false;
    const QString host = url.host().toLower();
    // A host name does not parse as an IP address and so is not loopback; apart from "localhost",
    // names count as off this machine.
    return !host.isEmpty() && host != QLatin1String("localhost") && !QHostAddress(host).isLoopback();
}

SettingsCheck checkSettings(const SettingsEntry &entry)
{
    SettingsCheck check;
    if (!isHttpAddress(entry.server))
        check.problems << SettingsProblem::serverNotHttp;
    if (entry.chatModel.trimmed().isEmpty())
        check.problems << SettingsProblem::chatModelEmpty;
    if (entry.transcriptionModel.trimmed().isEmpty())
        check.problems << SettingsProblem::transcriptionModelEmpty;
    if (hasBlankOrControl(entry.newKey))
        check.problems << SettingsProblem::keyHasBlanks;
    check.cleartext = isHttpAddress(entry.server) && isCleartextOffMachine(entry.server);
    return check;
}
