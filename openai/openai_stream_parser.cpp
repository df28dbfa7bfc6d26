/*
 * Cuts streamed bytes into lines and turns the lines into events appended to the caller's vector.
 * feed finds the line ends and passes each line to takeLine, which drops it, holds it back or
 * sends it to handlePiece; finish does the same for what is left at the end. m_partial and m_held
 * carry state between calls, so one parser serves one body and needs its reads in order. Once
 * m_failed is set, no more events are produced.
 */
#include "openai_stream_parser.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cstring>

namespace {
constexpr QByteArrayView dataField("data:");
constexpr QByteArrayView errorField("error:");
constexpr QByteArrayView doneMark("[DONE]");
constexpr QByteArrayView errorKey("\"error\"");

// Jumps from one '[' to the next and compares there. The remaining length is tested again after
// each jump, since the mark may no longer fit. In "[[DONE]" the first bracket fails and the second
// matches.
bool containsDone(QByteArrayView text)
{
    const char *p = text.data();
    const char *end = p + text.size();
    while (end - p >= doneMark.size()) {
        p = static_cast<const char *>(std::memchr(p, '[', size_t(end - p)));
        if (!p || end - p < doneMark.size())
            return false;
        if (std::memcmp(p, doneMark.data(), size_t(doneMark.size())) == 0)
            return true;
        ++p;
    }
    return false;
}

// What follows a field's name: one space after the colon belongs to the field, as in server-sent events.
QByteArrayView fieldValue(QByteArrayView line, QByteArrayView field)
{
    // The line must start with the field, or the slice is out of range. "data:  x" gives " x", as
    // one space is removed.
    QByteArrayView rest = line.sliced(field.size());
    if (rest.startsWith(' '))
        rest = rest.sliced(1);
    return rest;
}

// A comment, or a field of an event that says nothing of the answer.
bool isIgnoredLine(QByteArrayView line)
{
    return line.startsWith(':') || line.startsWith("event:") || line.startsWith("id:") || line.startsWith("retry:");
}

// Parses without copying the text, which must stay alive during the call. Text that is no JSON
// object gives an empty object, which apiError then refuses.
QJsonObject jsonObject(QByteArrayView text)
{
    return QJsonDocument::fromJson(QByteArray::fromRawData(text.data(), text.size())).object();
}

// The server's words for an error object: its message, else the whole object, so nothing it said is lost.
QString messageOf(const QJsonObject &error)
{
    const QJsonValue message = error.value(QLatin1String("message"));
    if (message.isString())
        return message.toString();
    return QString::fromUtf8(QJsonDocument(error).toJson(QJsonDocument::Compact));
}
} // namespace

qsizetype validUtf8Prefix(QByteArrayView bytes)
{
    const auto *begin = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *p = begin;
    const auto *end = p + bytes.size();
    while (p < end) {
        // Runs of ASCII, eight bytes at a time.
        while (end - p >= 8) {
            // The mask tests the top bit of all eight bytes at once; memcpy is used because p need
            // not be aligned for a 64-bit read.
            quint64 word;
            std::memcpy(&word, p, 8);
            if (word & 0x8080808080808080ULL)
                break;
            p += 8;
        }
        if (p >= end)
            break;
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int length;
        char32_t min;
        char32_t cp;
        // min is the smallest code point that needs this length. It exposes overlong forms: C0 AF
        // decodes to 0x2F, below 0x80, and is refused.
        if ((c & 0xE0) == 0xC0) {
            length = 2, min = 0x80, cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3, min = 0x800, cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4, min = 0x10000, cp = c & 0x07;
        } else {
            return p - begin;
        }
        // A sequence cut off by the end counts as malformed, so callers must pass whole lines and
        // not raw reads.
        if (end - p < length)
            return p - begin;
        for (int i = 1; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return p - begin;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        // Also refuses surrogates and values past Unicode's end: ED A0 80 decodes to 0xD800.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return p - begin;
        p += length;
    }
    return p - begin;
}

void OpenAIStreamParser::feed(QByteArrayView bytes, std::vector<OpenAIStreamEvent> &out)
{
    const char *data = bytes.data();
    const qsizetype size = bytes.size();
    qsizetype start = 0;
    // The previous read ended in CR, so an LF first in this one belongs to that same line end. An
    // empty read leaves the flag set.
    if (m_afterCr && size > 0) {
        m_afterCr = false;
        if (data[0] == '\n')
            start = 1;
    }
    while (start < size && !m_failed) {
        // The next line end: the first LF, or a CR before it.
        const char *lf = static_cast<const char *>(std::memchr(data + start, '\n', size_t(size - start)));
        const qsizetype lfAt = lf ? lf - data : size;
        const char *cr = static_cast<const char *>(std::memchr(data + start, '\r', size_t(lfAt - start)));
        const qsizetype end = cr ? cr - data : lfAt;
        if (end == size)
            break;
        // Tested before anything is appended, so m_partial never outgrows the cap. With a cap of
        // 10, 8 stored bytes and 3 new ones fail, while 2 new ones pass.
        if (overCap(m_partial.size() + (end - start), out))
            return;
        if (m_partial.isEmpty()) {
            takeLine(bytes.sliced(start, end - start), out);
        } else {
            m_partial.append(data + start, end - start);
            // The line is a view into m_partial, which fail and apiMessage clear, so nothing may
            // read the line after either has run.
            takeLine(m_partial, out);
            m_partial.resize(0); // keeps its capacity for the next line
        }
        start = end + 1;
        if (data[end] == '\r') {
            if (start < size) {
                if (data[start] == '\n')
                    ++start;
            } else {
                m_afterCr = true;
            }
        }
    }
    if (m_failed || start >= size || overCap(m_partial.size() + (size - start), out))
        return;
    m_partial.append(data + start, size - start);
}

bool OpenAIStreamParser::overCap(qsizetype size, std::vector<OpenAIStreamEvent> &out)
{
    if (size <= m_lineCap)
        return false;
    fail(QStringLiteral("a stream line is longer than its cap of %1 bytes").arg(m_lineCap), out);
    return true;
}

void OpenAIStreamParser::finish(std::vector<OpenAIStreamEvent> &out)
{
    // The unended line goes first because it may be the close of a held error body, such as the
    // final "}".
    if (!m_partial.isEmpty() && !m_failed) {
        const QByteArray last = std::exchange(m_partial, QByteArray());
        takeLine(last, out);
    }
    if (!m_failed)
        flushHeld(out);
}

void OpenAIStreamParser::takeLine(QByteArrayView line, std::vector<OpenAIStreamEvent> &out)
{
    if (m_failed)
        return;
    if (!isValidUtf8(line)) {
        fail(QStringLiteral("the stream is not valid UTF-8"), out);
        return;
    }
    if (isIgnoredLine(line))
        return;
    if (line.startsWith(dataField) || line.startsWith(errorField) || containsDone(line)) {
        // Held lines came earlier, so they are handled first. If they prove to be an error, this
        // line is dropped.
        flushHeld(out);
        if (!m_failed)
            handlePiece(line, out);
        return;
    }
    if (overCap(m_held.size() + line.size(), out))
        return;
    // Lines are joined without their breaks, which JSON allows only between tokens: {"error": and
    // "busy"} become {"error":"busy"}.
    m_held.append(line);
    m_holding = true;
}

void OpenAIStreamParser::flushHeld(std::vector<OpenAIStreamEvent> &out)
{
    if (!m_holding)
        return;
    m_holding = false;
    // Moved out first, because an error found in the piece clears m_held while the piece is still
    // in use.
    const QByteArray piece = std::exchange(m_held, QByteArray());
    handlePiece(piece, out);
}

void OpenAIStreamParser::handlePiece(QByteArrayView piece, std::vector<OpenAIStreamEvent> &out)
{
    if (piece.isEmpty())
        return;
    if (piece.startsWith(dataField)) {
        const QByteArrayView rest = fieldValue(piece, dataField);
        if (rest.trimmed() == doneMark) {
            out.push_back({OpenAIStreamEvent::Kind::Done, {}, {}});
            return;
        }
        // The byte search spares most chunks a parse here. It also hits "object":"error", where
        // the word is a value. A chunk with "error":null is parsed, refused by apiError and passed
        // on as Data.
        if (rest.contains(errorKey) && apiError(jsonObject(rest), out))
            return;
        out.push_back({OpenAIStreamEvent::Kind::Data, rest.toByteArray(), {}});
        return;
    }
    if (piece.startsWith(errorField)) {
        // An "error:" line holds the error object itself, or only its words.
        const QByteArrayView rest = fieldValue(piece, errorField);
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromRawData(rest.data(), rest.size()));
        if (document.isObject() && apiError(document.object(), out))
            return;
        // Reached when the value is no wrapped error: {"message":"busy"} gives "busy", and plain
        // words are passed on trimmed.
        apiMessage(document.isObject() ? messageOf(document.object()) : QString::fromUtf8(rest.trimmed()), out);
        return;
    }
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromRawData(piece.data(), piece.size()));
    if (document.isObject())
        apiError(document.object(), out);
}

// The shapes are tried in order, and a null or numeric "error" falls through to the "object" test.
// In that last shape the message sits in the body itself.
bool OpenAIStreamParser::apiError(const QJsonObject &body, std::vector<OpenAIStreamEvent> &out)
{
    const QJsonValue error = body.value(QLatin1String("error"));
    if (error.isObject())
        apiMessage(messageOf(error.toObject()), out);
    else if (error.isString())
        apiMessage(error.toString(), out);
    else if (body.value(QLatin1String("object")).toString() == QLatin1String("error"))
        apiMessage(messageOf(body), out);
    else
        return false;
    return true;
}

void OpenAIStreamParser::apiMessage(QString message, std::vector<OpenAIStreamEvent> &out)
{
    out.push_back({OpenAIStreamEvent::Kind::ApiError, {}, std::move(message)});
    m_failed = true;
    m_partial.clear();
    m_held.clear();
    m_holding = false;
}

void OpenAIStreamParser::fail(QString message, std::vector<OpenAIStreamEvent> &out)
{
    // Leaves the same state as apiMessage, but the kind differs: the client turns Malformed into a
    // format exception and ApiError into a failed request.
    out.push_back({OpenAIStreamEvent::Kind::Malformed, {}, std::move(message)});
    m_failed = true;
    m_partial.clear();
    m_held.clear();
    m_holding = false;
}
