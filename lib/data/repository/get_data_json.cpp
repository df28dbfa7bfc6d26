/*
 * Turns an interface language into a ResultApi that holds either the library document or a message
 * to show. getJsonContent checks reachability first, then awaits the server's text; when that
 * throws, control falls through to getDataLocal, which finds its file through assetPath. A message
 * is returned only once the bundled copy has failed too, and a success does not tell which source
 * it came from.
 */
#include "get_data_json.h"

#include "app_scope.h"
#include "config/assets/asset_bundle.h"
#include "core/text_error.h"
#include "data/helper/strict_utf8.h"
#include "platform/connectivity.h"
#include "platform/reachability.h"
#include "platform/plugin_registry.h"

#include <QDebug>

namespace {

// Falls back to the Arabic messages when the lookup gives null for the code, matching the default
// in assetPath.
std::unique_ptr<AppLocalizations> messagesIn(const QString &lang)
{
    auto messages = lookupAppLocalizations(lang);
    return messages ? std::move(messages) : lookupAppLocalizations(QStringLiteral("ar"));
}

} // namespace

QString RepositoryDataJson::assetPath(const QString &lang)
{
    if (lang == QLatin1String("en"))
        return QStringLiteral("assets/data/rensko.json");
    if (lang == QLatin1String("tr"))
        return QStringLiteral("assets/data/rensko_tr.json");
    if (lang == QLatin1String("tw"))
        return QStringLiteral("assets/data/rensko_tw.json");
    return QStringLiteral("assets/data/rensko_ar.json");
}

std::optional<QString> RepositoryDataJson::getDataLocal(const QString &lang)
{
    const std::optional<QByteArray> bytes = AssetBundle::read(assetPath(lang));
    if (!bytes)
        return std::nullopt;
    return decodeUtf8Strictly(*bytes);
}

QCoro::Task<ResultApi> RepositoryDataJson::getJsonContent(AppScope &scope)
{
    const QString lang = scope.langKey().localeName();
    // Declared outside the try because the fallback after the handlers still needs the text to
    // choose its message.
    QString failure;
    try {
        if (!Reachability::mayReach(scope.plugins().find<Connectivity>(), QUrl(scope.settings().contentBaseUrl))) {
            if (std::optional<QString> local = getDataLocal(lang))
                co_return ResultApi{true, *local};
            co_return ResultApi{false, messagesIn(lang)->noInternetConnection()};
        }
        QString body = co_await m_api.getJsonContent(scope, lang);
        co_return ResultApi{true, std::move(body)};
    } catch (const TextError &error) {
        failure = error.text();
    } catch (const std::exception &error) {
        failure = QString::fromLocal8Bit(error.what());
    }
    qDebug().noquote() << "library: fetch failed, trying the bundled copy:" << failure;
    if (std::optional<QString> local = getDataLocal(lang))
        co_return ResultApi{true, *local};
    const auto messages = messagesIn(lang);
    // The cause is known only by its wording, and the match is case-sensitive: "no NetWork
    // Connection" gives the no-internet message, while "no network connection" gives the general
    // one.
    if (failure.contains(QLatin1String("TimeoutException")) || failure.contains(QLatin1String("no NetWork Connection")))
        co_return ResultApi{false, messages->noInternetConnection()};
    co_return ResultApi{false, messages->somethingWentWrong()};
}
