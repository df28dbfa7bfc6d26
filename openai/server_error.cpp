/*
 * Turns an error answer from a server into one short line of text plus a code a program can
 * compare. read() tries the body as a JSON object first, then as an HTML page, then as plain text.
 * Whichever wins passes through plain(), and statusLine() stands in when no words are left.
 * isQuotaExhausted() then works from the code alone, so it depends on read() having picked the
 * right field.
 */
#include "server_error.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

QString stringOf(const QJsonValue &value)
{
    return value.isString() ? value.toString() : QString();
}

// A code given as a number (OpenRouter, llama.cpp) repeats the status and names nothing.
QString codeOf(const QJsonObject &error)
{
    // With {"code": 429, "type": "insufficient_quota"} the number reads as empty and the type is
    // taken, which lets isQuotaExhausted() recognise it.
    const QString code = stringOf(error.value(QLatin1String("code")));
    return code.isEmpty() ? stringOf(error.value(QLatin1String("type"))) : code;
}

bool looksLikeHtml(const QString &text)
{
    return text.startsWith(QLatin1Char('<'));
}

QString reasonFromTitle(const QString &html)
{
    // The leading three digits stay out of the capture, because statusLine() puts the status in
    // front itself: "502 Bad Gateway" gives "Bad Gateway", not "502 502 Bad Gateway" later. A page
    // without a title gives an empty reason.
    static const QRegularExpression title(QStringLiteral("<title>\\s*(?:\\d{3}\\s*)?([^<]*)</title>"),
                                          QRegularExpression::CaseInsensitiveOption);
    return title.match(html).captured(1).trimmed();
}

} // namespace

QString ServerError::plain(const QString &text)
{
    QString out;
    out.reserve(std::min(text.size(), maxLength + 1));
    bool space = false;
    for (const QChar c : text) {
        const bool isSpace = c.isSpace() || c.category() == QChar::Other_Control;
        // Marks, embeddings, overrides and isolates of the server would escape the isolate the text is shown in.
        const char16_t u = c.unicode();
        const bool isDirection = u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E)
                                 || (u >= 0x2066 && u <= 0x2069);
        if (isDirection)
            continue;
        if (isSpace) {
            // White space is only remembered here and written before the next visible character,
            // so leading and trailing runs vanish: "  a \n b " becomes "a b".
            space = !out.isEmpty();
            continue;
        }
        if (space)
            out += QLatin1Char(' ');
        space = false;
        out += c;
        if (out.size() > maxLength)
            break;
    }
    // The loop stops just past the limit, which tells a cut text from one that fits exactly. Of
    // 400 letters 301 are gathered, 299 kept, and the ellipsis makes 300. If the cut splits a
    // surrogate pair, its first half goes too, since alone it is no character.
    if (out.size() > maxLength) {
        out.truncate(maxLength - 1);
        if (!out.isEmpty() && out.back().isHighSurrogate())
            out.chop(1);
        out += QChar(0x2026);
    }
    return out;
}

QString ServerError::statusLine(int status, const QString &reasonPhrase)
{
    const QString reason = plain(reasonPhrase);
    return reason.isEmpty() ? QString::number(status) : QStringLiteral("%1 %2").arg(status).arg(reason);
}

ServerError ServerError::read(int status, QByteArrayView body, const QString &reasonPhrase)
{
    ServerError result;
    const QJsonDocument document = QJsonDocument::fromJson(body.toByteArray());
    if (document.isObject()) {
        const QJsonObject object = document.object();
        const QJsonValue error = object.value(QLatin1String("error"));
        if (error.isObject()) {
            result.message = stringOf(error.toObject().value(QLatin1String("message")));
            result.code = codeOf(error.toObject());
        } else if (error.isString()) {
            result.message = error.toString();
        } else {
            // Without a usable "error" the fields stand at the top level. A "detail" that is a
            // list rather than a string reads as empty and ends as the status line.
            result.message = stringOf(object.value(QLatin1String("message")));
            if (result.message.isEmpty())
                result.message = stringOf(object.value(QLatin1String("detail")));
            result.code = codeOf(object);
        }
    } else if (!body.isEmpty()) {
        // A JSON array also lands here and is shown as its raw text. The message is cut to
        // maxLength anyway, so decoding the first 64 KiB is enough.
        const QString text = QString::fromUtf8(body.first(std::min<qsizetype>(body.size(), 64 * 1024))).trimmed();
        // The reason phrase of the answer wins over the page's title. The markup itself never
        // becomes the message.
        if (looksLikeHtml(text))
            return {statusLine(status, reasonPhrase.isEmpty() ? reasonFromTitle(text) : reasonPhrase), {}};
        result.message = text;
    }
    result.message = plain(result.message);
    if (result.message.isEmpty())
        result.message = statusLine(status, reasonPhrase);
    return result;
}

bool ServerError::isQuotaExhausted() const
{
    static const QStringList billing{QStringLiteral("insufficient_quota"), QStringLiteral("credit_balance_exhausted"),
                                     QStringLiteral("organization_spend_limit_exceeded"),
                                     QStringLiteral("project_spend_limit_exceeded"),
                                     QStringLiteral("organization_usage_limit_exceeded")};
    return billing.contains(code);
}
