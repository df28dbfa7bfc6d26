/*
 * Loads the configuration into an AppSettings value and builds service addresses from it. load()
 * starts from the built-in defaults, overlays what ConfigFile could parse, clears secrets unfit
 * for sending and finally warns about unencrypted servers. Problems are logged and never stop
 * loading, so a caller gets a usable structure whatever state the file is in. Log messages name
 * the key concerned but not the value of a secret.
 */
#include "app_settings.h"

#include "config/settings/config_file.h"
#include "data/helper/header_safe.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QStandardPaths>

namespace {

// The fallback applies only when the key is absent. A line such as "chat=" with nothing after it
// is present, so it replaces the built-in model name with empty text.
QString read(const ConfigFile &ini, const char *key, const QString &fallback)
{
    return ini.values.value(QLatin1String(key), fallback);
}

// Secrets that go into request headers or bodies: one with a control character is no key at all, and
// sending it could smuggle header lines into every request.
void dropUnsendable(QString &secret, const char *name)
{
    if (isHeaderSafe(secret))
        return;
    // From here on the secret looks the same as one that was not configured.
    secret.clear();
    qWarning().noquote() << "configuration:" << QLatin1String(name) << "holds control characters and cannot be sent - left out";
}

// Only warns; the address stays in use. An empty address has no scheme and passes silently.
void warnIfCleartext(const QString &name, const QString &address)
{
    const QUrl url(address);
    if (url.scheme() != QLatin1String("http"))
        return;
    const QString host = url.host();
    const bool loopback = host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
    if (!loopback)
        qWarning().noquote() << "configuration:" << name << "uses plain http off this machine; keys travel in the clear";
}

} // namespace

// The environment variable wins even if its file does not exist; load() then reports that path as
// missing and does not try the per-user one.
QString AppSettings::defaultPath()
{
    const QString fromEnv = qEnvironmentVariable("TOLVIK_CONFIG");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/tolvik/tolvik.conf");
}

AppSettings AppSettings::load(const QString &path)
{
    AppSettings s;
    // A missing file is normal on a first run and gets only a debug line. A file that exists but
    // cannot be opened gets a warning, and fileMissing stays false so the two cases can be told
    // apart.
    if (!QFileInfo::exists(path)) {
        qDebug().noquote() << "configuration: no file at" << path << "- using built-in defaults";
        s.fileMissing = true;
        return s;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "configuration: could not read" << path << "-" << file.errorString() << "- using built-in defaults";
        return s;
    }
    const ConfigFile ini = ConfigFile::parse(file.readAll());
    // A bad line costs only its own value, which keeps its default below.
    for (const QString &problem : ini.problems)
        qWarning().noquote() << "configuration:" << problem << "- ignored";
    // Each field passes its current value as the fallback, so the defaults live in the header
    // alone. The key texts are "section/key" as ConfigFile builds them, and upper and lower case
    // matter.
    s.contentBaseUrl = read(ini, "servers/contentBaseUrl", s.contentBaseUrl);
    s.openAiBaseUrl = read(ini, "servers/openAiBaseUrl", s.openAiBaseUrl);
    s.chatbaseBaseUrl = read(ini, "servers/chatbaseBaseUrl", s.chatbaseBaseUrl);
    s.speechGenBaseUrl = read(ini, "servers/speechGenBaseUrl", s.speechGenBaseUrl);
    s.translateBaseUrl = read(ini, "servers/translateBaseUrl", s.translateBaseUrl);
    s.updateBaseUrl = read(ini, "servers/updateBaseUrl", s.updateBaseUrl);
    s.libraryCipherKey = read(ini, "secrets/libraryCipherKey", s.libraryCipherKey);
    s.libraryCipherIv = read(ini, "secrets/libraryCipherIv", s.libraryCipherIv);
    s.chatbaseApiKey = read(ini, "secrets/chatbaseApiKey", s.chatbaseApiKey);
    s.chatbaseChatbotId = read(ini, "secrets/chatbaseChatbotId", s.chatbaseChatbotId);
    s.speechGenToken = read(ini, "secrets/speechGenToken", s.speechGenToken);
    s.speechGenEmail = read(ini, "secrets/speechGenEmail", s.speechGenEmail);
    s.updatePublisherIdentity = read(ini, "secrets/updatePublisherIdentity", s.updatePublisherIdentity);
    s.chatModel = read(ini, "models/chat", s.chatModel);
    s.transcriptionModel = read(ini, "models/transcription", s.transcriptionModel);
    s.makerName = read(ini, "maker/name", s.makerName);
    s.makerWebAddress = read(ini, "maker/webAddress", s.makerWebAddress);
    s.makerRightsNotice = read(ini, "maker/rightsNotice", s.makerRightsNotice);
    s.makerPrivacyPage = read(ini, "maker/privacyPage", s.makerPrivacyPage);
    s.makerSupportEmail = read(ini, "maker/supportEmail", s.makerSupportEmail);

    // Must follow the reads above, because it edits the loaded values in place.
    dropUnsendable(s.chatbaseApiKey, "secrets/chatbaseApiKey");
    dropUnsendable(s.chatbaseChatbotId, "secrets/chatbaseChatbotId");
    dropUnsendable(s.speechGenToken, "secrets/speechGenToken");
    // The array copies the addresses, so it has to be filled after the file's values have replaced
    // the defaults.
    const std::pair<const char *, QString> servers[] = {
        {"contentBaseUrl", s.contentBaseUrl}, {"openAiBaseUrl", s.openAiBaseUrl},
        {"chatbaseBaseUrl", s.chatbaseBaseUrl}, {"speechGenBaseUrl", s.speechGenBaseUrl},
        {"translateBaseUrl", s.translateBaseUrl}, {"updateBaseUrl", s.updateBaseUrl},
    };
    for (const auto &[name, address] : servers)
        warnIfCleartext(QLatin1String(name), address);
    return s;
}

QUrl serviceUrl(const QString &baseUrl, const QString &path)
{
    QString base = baseUrl;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (path.isEmpty())
        return QUrl(base);
    return QUrl(path.startsWith(QLatin1Char('/')) ? base + path : base + QLatin1Char('/') + path);
}
