/*
 * Writes JSON text by hand so that members keep the order the caller gives. string escapes raw
 * text, while array and object paste their values unchanged, so these must already be valid JSON.
 */
#include "ordered_json.h"

QByteArray OrderedJson::string(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() + 2);
    out += '"';
    for (const char ch : utf8) {
        // With a signed char, UTF-8 bytes from 0x80 up would be negative and fall under the 0x20
        // test below.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                static const char hex[] = "0123456789abcdef";
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 0xF];
            } else {
                out += ch;
            }
        }
    }
    out += '"';
    return out;
}

QByteArray OrderedJson::array(const QList<QByteArray> &values)
{
    QByteArray out = "[";
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i)
            out += ',';
        out += values.at(i);
    }
    out += ']';
    return out;
}

// Only keys are escaped here. The pairs a with number(1) and b with string("x") give
// {"a":1,"b":"x"}.
QByteArray OrderedJson::object(std::initializer_list<std::pair<const char *, QByteArray>> members)
{
    QByteArray out = "{";
    bool first = true;
    for (const auto &[key, value] : members) {
        if (!first)
            out += ',';
        first = false;
        out += string(QString::fromUtf8(key));
        out += ':';
        out += value;
    }
    out += '}';
    return out;
}
