/*
 * Walks the text once with a single cursor, checking the syntax as it goes and converting strings
 * and numbers only when a caller asks for them or when they must be checked. A caller peeks at the
 * next value, then reads or skips it; strings pass through a raw scan first and are decoded only
 * if they contain an escape. The first failure sets a lasting flag that makes later peeks answer
 * Invalid, so errors travel outwards through nested reads. Text after the outermost value is
 * noticed only by finish(), which belongs at the end of a full read.
 */
#include "json_reader.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {
// Also bounds the recursion of skipValue(), since each nested object or array passes through
// enter().
constexpr int nestingLimit = 1024;

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
} // namespace

// Decides by the first byte alone, so the value may still prove malformed when it is read. White
// space is consumed, which leaves the cursor on that byte for the caller.
JsonReader::Type JsonReader::peek()
{
    space();
    if (m_failed || m_p >= m_end)
        return Type::Invalid;
    switch (*m_p) {
    case '{': return Type::Object;
    case '[': return Type::Array;
    case '"': return Type::String;
    case 't':
    case 'f': return Type::Bool;
    case 'n': return Type::Null;
    default: return *m_p == '-' || *m_p == '.' || isDigit(*m_p) ? Type::Number : Type::Invalid;
    }
}

bool JsonReader::enter(char open)
{
    space();
    // The depth is raised last, once the bracket has matched, so that each raise is paired with
    // leave(). The 1024th open level passes and the 1025th fails.
    if (m_failed || m_p >= m_end || *m_p != open || ++m_depth > nestingLimit)
        return fail();
    ++m_p;
    return true;
}

bool JsonReader::scanString(const char *&begin, const char *&end, bool &escaped)
{
    space();
    if (m_failed || m_p >= m_end || *m_p != '"')
        return fail();
    begin = ++m_p;
    escaped = false;
    while (m_p < m_end) {
        const auto c = static_cast<unsigned char>(*m_p);
        if (c == '"') {
            end = m_p++;
            return true;
        }
        // Steps over the escaped byte unseen, so that an escaped quote does not end the string. It
        // also guarantees decode() a byte after every backslash.
        if (c == '\\') {
            escaped = true;
            if (++m_p >= m_end)
                return fail();
        }
        ++m_p;
    }
    return fail();
}

// Copies plain stretches whole and replaces the escapes between them. For a\nb it appends "a" on
// meeting the backslash, then the line feed, and restarts the run at "b", which is appended after
// the loop.
bool JsonReader::decode(const char *begin, const char *end, QString &out)
{
    out.clear();
    out.reserve(end - begin);
    const char *run = begin;
    for (const char *p = begin; p < end;) {
        if (*p != '\\') {
            ++p;
            continue;
        }
        if (p > run)
            out += QString::fromUtf8(run, p - run);
        ++p;
        switch (*p) {
        case '"': out += QLatin1Char('"'); break;
        case '\\': out += QLatin1Char('\\'); break;
        case '/': out += QLatin1Char('/'); break;
        case 'b': out += QLatin1Char('\b'); break;
        case 'f': out += QLatin1Char('\f'); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'u': {
            // p stands on the 'u', so the letter and its four digits need five bytes.
            if (end - p < 5)
                return fail();
            int unit = 0;
            for (int i = 1; i <= 4; ++i) {
                const int digit = hexValue(p[i]);
                if (digit < 0)
                    return fail();
                unit = unit * 16 + digit;
            }
            // Appends one UTF-16 unit: 0041 gives 65, the letter A. A character written as two
            // surrogate escapes comes together from two passes.
            out += QChar(char16_t(unit));
            p += 4;
            break;
        }
        default:
            // As Qt's parser: an unknown escape stands for the character itself.
            if (static_cast<unsigned char>(*p) >= 0x80)
                return fail();
            // Takes a single byte, which is why a byte of a multi-byte UTF-8 character has been
            // refused above.
            out += QLatin1Char(*p);
            break;
        }
        run = ++p;
    }
    if (end > run)
        out += QString::fromUtf8(run, end - run);
    return true;
}

bool JsonReader::readString(QString &out)
{
    const char *begin = nullptr;
    const char *end = nullptr;
    bool escaped = false;
    if (!scanString(begin, end, escaped))
        return false;
    if (!escaped) {
        out = QString::fromUtf8(begin, end - begin);
        return true;
    }
    return decode(begin, end, out);
}

// The view points into the input, or into m_key when the key had escapes. Another escaped key,
// even one in a nested object, overwrites m_key, so compare the key before reading its value.
bool JsonReader::readKey(QByteArrayView &key)
{
    const char *begin = nullptr;
    const char *end = nullptr;
    bool escaped = false;
    if (!scanString(begin, end, escaped))
        return false;
    if (escaped) {
        QString decoded;
        if (!decode(begin, end, decoded))
            return false;
        m_key = decoded.toUtf8();
        key = m_key;
    } else {
        key = QByteArrayView(begin, end - begin);
    }
    space();
    if (m_p >= m_end || *m_p != ':')
        return fail();
    ++m_p;
    return true;
}

// Scans as Qt's parser does (digits before and after the point may be missing, as in ".5" or "1."),
// then takes the text as a double, failing where Qt would: no digits, or out of range.
bool JsonReader::readNumber(double &out)
{
    space();
    const char *start = m_p;
    const char *p = m_p;
    if (p < m_end && *p == '-')
        ++p;
    if (p < m_end && *p == '0') {
        ++p;
    } else {
        while (p < m_end && isDigit(*p))
            ++p;
    }
    if (p < m_end && *p == '.') {
        ++p;
        while (p < m_end && isDigit(*p))
            ++p;
    }
    if (p < m_end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < m_end && (*p == '+' || *p == '-'))
            ++p;
        while (p < m_end && isDigit(*p))
            ++p;
    }
    // A number that touches the end of the text fails, since inside an object or array a further
    // byte must follow.
    if (p == start || p >= m_end)
        return fail();
    const auto [end, error] = std::from_chars(start, p, out);
    // Requiring the conversion to stop at p catches an exponent without digits: in "1e," the scan
    // takes "1e" but only "1" converts.
    if (error != std::errc() || end != p || !std::isfinite(out))
        return fail();
    m_p = p;
    return true;
}

bool JsonReader::literal(const char *word, qsizetype length)
{
    if (m_end - m_p < length || std::memcmp(m_p, word, size_t(length)) != 0)
        return fail();
    m_p += length;
    return true;
}

bool JsonReader::skipValue()
{
    switch (peek()) {
    case Type::Object: return readObject([this](QByteArrayView) { return skipValue(); });
    case Type::Array: return readArray([this] { return skipValue(); });
    case Type::String: {
        const char *begin = nullptr;
        const char *end = nullptr;
        bool escaped = false;
        if (!scanString(begin, end, escaped))
            return false;
        // Without escapes the scan has checked all there is to check; with them, decoding is the
        // only way to find a bad one.
        if (!escaped)
            return true;
        QString ignored;
        return decode(begin, end, ignored);
    }
    case Type::Number: {
        double ignored;
        return readNumber(ignored);
    }
    case Type::Bool: return *m_p == 't' ? literal("true", 4) : literal("false", 5);
    case Type::Null: return literal("null", 4);
    case Type::Invalid: break;
    }
    return fail();
}

bool JsonReader::finish()
{
    space();
    if (m_failed || m_p != m_end)
        return fail();
    return true;
}
