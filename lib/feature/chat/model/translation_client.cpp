/*
 * Asks a machine-translation endpoint to translate a text, solely to learn which language the
 * endpoint detected; the translation itself is dropped. One coroutine does the whole trip: it
 * builds the query address, awaits the reply under a time and a size limit, checks the status,
 * takes the language code out of the JSON and turns it into an English name through a fixed table.
 * Failures leave as exceptions, so a returned string is either a table name, the endpoint's own
 * code or "Automatic". The client keeps no state between calls beyond the network manager and the
 * base address.
 */
#include "translation_client.h"

#include "config/settings/app_settings.h"
#include "core/text_error.h"
#include "feature/chat/model/service_request.h"
#include "openai/request_limits.h"
#include "openai/service_request_builder.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QUrlQuery>

// The network manager is held by reference and not owned, so it has to outlive this client.
TranslationClient::TranslationClient(QNetworkAccessManager &network, QString baseUrl)
    : m_network(network), m_baseUrl(std::move(baseUrl))
{
}

// The parameters are taken by value because the coroutine suspends while the reply is under way:
// `target` is read again afterwards, and a reference to a caller's temporary could be dangling by
// then.
QCoro::Task<QString> TranslationClient::detectedLanguageName(QString text, QString target, CancelTokenPtr token)
{
    QUrl url = serviceUrl(m_baseUrl, QStringLiteral("/translate_a/single"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("client"), QStringLiteral("gtx"));
    // The source is left to the endpoint to detect; with a fixed code here the reply could not
    // tell the language of the text.
    query.addQueryItem(QStringLiteral("sl"), QStringLiteral("auto"));
    query.addQueryItem(QStringLiteral("tl"), target);
    query.addQueryItem(QStringLiteral("dt"), QStringLiteral("t"));
    query.addQueryItem(QStringLiteral("ie"), QStringLiteral("UTF-8"));
    query.addQueryItem(QStringLiteral("oe"), QStringLiteral("UTF-8"));
    // The text is percent-encoded by hand because QUrlQuery leaves a plus sign as it is, and
    // servers commonly read that as a space. "a+b" becomes "a%2Bb" and "50%" becomes "50%25". The
    // encoded bytes are pure ASCII, so fromLatin1 loses nothing.
    query.addQueryItem(QStringLiteral("q"), QString::fromLatin1(QUrl::toPercentEncoding(text)));
    // The query is already fully encoded here; strict mode takes it as it stands, where the
    // tolerant mode would try to repair stray percent signs.
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    // A detection that breaks its limits is given up; the caller treats it like any failure.
    const QNetworkRequest request = serviceRequest(url, {}, "the translation address is not an http(s) address");
    const RequestLimits &limits = RequestLimits::current();
    const ServiceReply reply = co_await awaitServiceReply(
        m_network.get(request), token,
        {limits.replyWithinMs, limits.languageAnswerBytes, QStringLiteral("language detection answer")});
    // Checked before parsing so that an error page is reported by its status; any code but 200,
    // even another success code, counts as a failure.
    if (reply.status != 200)
        throw TextError(QStringLiteral("translation endpoint answered %1").arg(reply.status));
    const QJsonDocument document = QJsonDocument::fromJson(reply.body);
    // The detected code is the third element of the top-level array: a reply shaped like [...,
    // null, "fr"] gives "fr". A body that is not JSON, a top level that is no array, a shorter
    // array or an element that is not a string all give an empty string here instead of an error,
    // so the next check catches them together.
    const QString detected = document.array().at(2).toString();
    if (detected.isEmpty())
        throw TextError(QStringLiteral("translation reply names no source language"));
    // Only the whole code counts, whatever its case: "zh-CN" matches "zh-cn", but a target of
    // "en-US" does not match a detected "en", which gives "English".
    if (detected.compare(target, Qt::CaseInsensitive) == 0)
        co_return QStringLiteral("Automatic");
    co_return languageName(detected);
}

QString TranslationClient::languageName(const QString &code)
{
    // Built once, on the first call, and only read afterwards. Keys must be in lower case, since
    // the lookup lowers the code first; a key such as "zh-CN" would never be found. Hebrew stands
    // under both "he" and "iw".
    static const QHash<QString, QString> names{
        {QStringLiteral("af"), QStringLiteral("Afrikaans")},   {QStringLiteral("ak"), QStringLiteral("Twi")},
        {QStringLiteral("am"), QStringLiteral("Amharic")},     {QStringLiteral("ar"), QStringLiteral("Arabic")},
        {QStringLiteral("az"), QStringLiteral("Azerbaijani")}, {QStringLiteral("be"), QStringLiteral("Belarusian")},
        {QStringLiteral("bg"), QStringLiteral("Bulgarian")},   {QStringLiteral("bn"), QStringLiteral("Bengali")},
        {QStringLiteral("bs"), QStringLiteral("Bosnian")},     {QStringLiteral("ca"), QStringLiteral("Catalan")},
        {QStringLiteral("cs"), QStringLiteral("Czech")},       {QStringLiteral("cy"), QStringLiteral("Welsh")},
        {QStringLiteral("da"), QStringLiteral("Danish")},      {QStringLiteral("de"), QStringLiteral("German")},
        {QStringLiteral("el"), QStringLiteral("Greek")},       {QStringLiteral("en"), QStringLiteral("English")},
        {QStringLiteral("eo"), QStringLiteral("Esperanto")},   {QStringLiteral("es"), QStringLiteral("Spanish")},
        {QStringLiteral("et"), QStringLiteral("Estonian")},    {QStringLiteral("eu"), QStringLiteral("Basque")},
        {QStringLiteral("fa"), QStringLiteral("Persian")},     {QStringLiteral("fi"), QStringLiteral("Finnish")},
        {QStringLiteral("fr"), QStringLiteral("French")},      {QStringLiteral("ga"), QStringLiteral("Irish")},
        {QStringLiteral("gl"), QStringLiteral("Galician")},    {QStringLiteral("gu"), QStringLiteral("Gujarati")},
        {QStringLiteral("ha"), QStringLiteral("Hausa")},       {QStringLiteral("he"), QStringLiteral("Hebrew")},
        {QStringLiteral("hi"), QStringLiteral("Hindi")},       {QStringLiteral("hr"), QStringLiteral("Croatian")},
        {QStringLiteral("hu"), QStringLiteral("Hungarian")},   {QStringLiteral("hy"), QStringLiteral("Armenian")},
        {QStringLiteral("id"), QStringLiteral("Indonesian")},  {QStringLiteral("ig"), QStringLiteral("Igbo")},
        {QStringLiteral("is"), QStringLiteral("Icelandic")},   {QStringLiteral("it"), QStringLiteral("Italian")},
        {QStringLiteral("iw"), QStringLiteral("Hebrew")},      {QStringLiteral("ja"), QStringLiteral("Japanese")},
        {QStringLiteral("ka"), QStringLiteral("Georgian")},    {QStringLiteral("kk"), QStringLiteral("Kazakh")},
        {QStringLiteral("km"), QStringLiteral("Khmer")},       {QStringLiteral("ko"), QStringLiteral("Korean")},
        {QStringLiteral("ku"), QStringLiteral("Kurdish")},     {QStringLiteral("ky"), QStringLiteral("Kyrgyz")},
        {QStringLiteral("la"), QStringLiteral("Latin")},       {QStringLiteral("lt"), QStringLiteral("Lithuanian")},
        {QStringLiteral("lv"), QStringLiteral("Latvian")},     {QStringLiteral("mk"), QStringLiteral("Macedonian")},
        {QStringLiteral("ml"), QStringLiteral("Malayalam")},   {QStringLiteral("mn"), QStringLiteral("Mongolian")},
        {QStringLiteral("mr"), QStringLiteral("Marathi")},     {QStringLiteral("ms"), QStringLiteral("Malay")},
        {QStringLiteral("my"), QStringLiteral("Myanmar (Burmese)")}, {QStringLiteral("ne"), QStringLiteral("Nepali")},
        {QStringLiteral("nl"), QStringLiteral("Dutch")},       {QStringLiteral("no"), QStringLiteral("Norwegian")},
        {QStringLiteral("pa"), QStringLiteral("Punjabi")},     {QStringLiteral("pl"), QStringLiteral("Polish")},
        {QStringLiteral("ps"), QStringLiteral("Pashto")},      {QStringLiteral("pt"), QStringLiteral("Portuguese")},
        {QStringLiteral("ro"), QStringLiteral("Romanian")},    {QStringLiteral("ru"), QStringLiteral("Russian")},
        {QStringLiteral("sk"), QStringLiteral("Slovak")},      {QStringLiteral("sl"), QStringLiteral("Slovenian")},
        {QStringLiteral("so"), QStringLiteral("Somali")},      {QStringLiteral("sq"), QStringLiteral("Albanian")},
        {QStringLiteral("sr"), QStringLiteral("Serbian")},     {QStringLiteral("sv"), QStringLiteral("Swedish")},
        {QStringLiteral("sw"), QStringLiteral("Swahili")},     {QStringLiteral("ta"), QStringLiteral("Tamil")},
        {QStringLiteral("te"), QStringLiteral("Telugu")},      {QStringLiteral("th"), QStringLiteral("Thai")},
        {QStringLiteral("tl"), QStringLiteral("Filipino")},    {QStringLiteral("tr"), QStringLiteral("Turkish")},
        {QStringLiteral("uk"), QStringLiteral("Ukrainian")},   {QStringLiteral("ur"), QStringLiteral("Urdu")},
        {QStringLiteral("uz"), QStringLiteral("Uzbek")},       {QStringLiteral("vi"), QStringLiteral("Vietnamese")},
        {QStringLiteral("yo"), QStringLiteral("Yoruba")},      {QStringLiteral("zh-cn"), QStringLiteral("Chinese Simplified")},
        {QStringLiteral("zh-tw"), QStringLiteral("Chinese Traditional")}, {QStringLiteral("zu"), QStringLiteral("Zulu")},
    };
    // "zh-TW" is looked up as "zh-tw" and gives "Chinese Traditional"; a code without an entry
    // comes back in its original case, not lowered.
    return names.value(code.toLower(), code);
}
