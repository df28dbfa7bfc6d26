// The machine-translation web endpoint "/translate_a/single": names the language of "q" by its script and
// answers in the endpoint's array form, the detected source language at index 2. It does not translate.
#include "core/http_server.h"
#include "core/route_modules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

namespace {

// Guesses the language of a text and returns it in a positional array, with the text itself
// standing in for its translation. translate reads the request and calls detectLanguage, which
// counts letters per script and picks the most frequent one. Most scripts map straight to a
// language code; Arabic and Latin text is told apart further by telltale letters through
// containsAnyOf. One such letter anywhere in the text is enough to decide.
bool containsAnyOf(const QString &text, const QString &letters)
{
    for (const QChar ch : text) {
        if (letters.contains(ch))
            return true;
    }
    return false;
}

QString latinLanguage(const QString &text)
{
    // The first match wins, so the order matters. Turkish is tested before German because both
    // write "ü": "Gülüş" is caught by its "ş" as "tr", while "für" falls through to "de". Text
    // with none of these letters counts as English.
    if (containsAnyOf(text, QStringLiteral("ɛɔƐƆ")))
        return QStringLiteral("ak");
    if (containsAnyOf(text, QStringLiteral("čćđšžČĆĐŠŽ")))
        return QStringLiteral("hr");
    if (containsAnyOf(text, QStringLiteral("ğışİĞŞ")))
        return QStringLiteral("tr");
    if (containsAnyOf(text, QStringLiteral("ßäöüÄÖÜ")))
        return QStringLiteral("de");
    if (containsAnyOf(text, QStringLiteral("ñÑ¿¡")))
        return QStringLiteral("es");
    if (containsAnyOf(text, QStringLiteral("éèêàçœâîôûëïÉÈÊÀÇ")))
        return QStringLiteral("fr");
    return QStringLiteral("en");
}

// The language of the script most of the letters are written in.
QString detectLanguage(const QString &text)
{
    // The values index counts, so scriptCount must stay last to give the array its size.
    enum Script { latin, arabic, cyrillic, devanagari, han, kana, hangul, greek, hebrew, scriptCount };
    int counts[scriptCount] = {};
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        // The letters "ɛ" (0x025B) and "ɔ" (0x0254) lie beyond the Latin range and are listed
        // singly, so that words using them still count as Latin and can reach the "ak" test.
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= 0x00C0 && c <= 0x024F) || c == 0x025B || c == 0x0254
            || c == 0x0190 || c == 0x0186)
            ++counts[latin];
        else if ((c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) || (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF))
            ++counts[arabic];
        else if (c >= 0x0400 && c <= 0x04FF)
            ++counts[cyrillic];
        else if (c >= 0x0900 && c <= 0x097F)
            ++counts[devanagari];
        else if ((c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF))
            ++counts[han];
        else if (c >= 0x3040 && c <= 0x30FF)
            ++counts[kana];
        else if (c >= 0xAC00 && c <= 0xD7AF)
            ++counts[hangul];
        else if (c >= 0x0370 && c <= 0x03FF)
            ++counts[greek];
        else if (c >= 0x0590 && c <= 0x05FF)
            ++counts[hebrew];
    }
    // Starting from Latin with a strict comparison means that a tie keeps the earlier script and a
    // text without letters stays Latin. "OK да" counts two against two and gives "en", as does
    // "123".
    int best = latin;
    for (int script = 0; script < scriptCount; ++script) {
        if (counts[script] > counts[best])
            best = script;
    }
    switch (best) {
    case arabic:
        // Letters Urdu writes and Arabic does not.
        return containsAnyOf(text, QStringLiteral("ٹڈڑںھہےۓ")) ? QStringLiteral("ur") : QStringLiteral("ar");
    case cyrillic: return QStringLiteral("ru");
    case devanagari: return QStringLiteral("hi");
    case han: return QStringLiteral("zh-CN");
    case kana: return QStringLiteral("ja");
    case hangul: return QStringLiteral("ko");
    case greek: return QStringLiteral("el");
    // An older code for Hebrew, in place of today's "he".
    case hebrew: return QStringLiteral("iw");
    default: return latinLanguage(text);
    }
}

void translate(const HttpRequest &request, HttpResponder &out)
{
    const QUrlQuery form = request.method == "POST" ? QUrlQuery(QString::fromUtf8(request.body)) : request.query;
    // FullyDecoded also turns escapes such as "%25" back into characters, which the default
    // decoding leaves alone.
    const QString text = form.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded);
    // The target is read from the address even for a POST. It only has to be present: its value
    // does not affect the reply.
    const QString target = request.query.queryItemValue(QStringLiteral("tl"));
    if (text.isEmpty() || target.isEmpty()) {
        out.send(400, "text/html", "<html><body>Error 400 (Bad Request)</body></html>");
        return;
    }
    const QString source = detectLanguage(text);
    const QJsonArray sentence{text, text, QJsonValue(), QJsonValue(), 3};
    // Clients read this array by position, so the nulls are needed: dropping the one at index 1
    // would move the source language away from index 2.
    const QJsonArray reply{QJsonArray{sentence}, QJsonValue(), source, QJsonValue(), QJsonValue(), QJsonValue(), 1.0,
                           QJsonArray{}, QJsonArray{QJsonArray{source}, QJsonValue(), QJsonArray{1.0}, QJsonArray{source}}};
    out.send(200, "application/json; charset=utf-8", QJsonDocument(reply).toJson(QJsonDocument::Compact));
}

} // namespace

static RouteModule translateModule("translate", [](HttpServer &server) {
    server.addRoute({QByteArray(), QStringLiteral("/translate_a/single"), translate});
});
