#include "openai_stream_parser.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <cstring>

namespace {
constexpr QByteArrayView dataPrefix("data: ");
constexpr QByteArrayView doneMark("[DONE]");
} // namespace

bool isValidUtf8(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = p + bytes.size();
    while (p < end) {
        // Runs of ASCII, eight bytes at a time.
        while (end - p >= 8) {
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
        if ((c & 0xE0) == 0xC0) {
            length = 2, min = 0x80, cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3, min = 0x800, cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4, min = 0x10000, cp = c & 0x07;
        } else {
            return false;
        }
        if (end - p < length)
            return false;
        for (int i = 1; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        p += length;
    }
    return true;
}

void OpenAIStreamParser::feed(QByteArrayView bytes, std::vector<OpenAIStreamEvent> &out)
{
    qsizetype start = 0;
    const qsizetype size = bytes.size();
    const char *data = bytes.data();
    if (m_afterCr && size > 0) {
        m_afterCr = false;
        if (data[0] == '\n')
            start = 1;
    }
    for (qsizetype i = start; i < size && !m_failed; ++i) {
        const char c = data[i];
        if (c != '\n' && c != '\r')
            continue;
        if (m_partial.isEmpty()) {
            takeLine(bytes.sliced(start, i - start), out);
        } else {
            m_partial.append(data + start, i - start);
            takeLine(m_partial, out);
            m_partial.clear();
        }
        if (c == '\r') {
            if (i + 1 < size) {
                if (data[i + 1] == '\n')
                    ++i;
            } else {
                m_afterCr = true;
            }
        }
        start = i + 1;
    }
    if (!m_failed && start < size)
        m_partial.append(data + start, size - start);
}

void OpenAIStreamParser::finish(std::vector<OpenAIStreamEvent> &out)
{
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
    if (line.startsWith(dataPrefix) || line.contains(doneMark)) {
        flushHeld(out);
        if (!m_failed)
            handlePiece(line, out);
        return;
    }
    m_held.append(line);
    m_holding = true;
}

void OpenAIStreamParser::flushHeld(std::vector<OpenAIStreamEvent> &out)
{
    if (!m_holding)
        return;
    m_holding = false;
    const QByteArray piece = std::exchange(m_held, QByteArray());
    handlePiece(piece, out);
}

void OpenAIStreamParser::handlePiece(QByteArrayView piece, std::vector<OpenAIStreamEvent> &out)
{
    if (piece.isEmpty())
        return;
    if (piece.startsWith(dataPrefix)) {
        const QByteArrayView rest = piece.sliced(dataPrefix.size());
        if (rest.contains(doneMark))
            return;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromRawData(rest.data(), rest.size()), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            fail(QStringLiteral("a stream event is not a JSON object"), out);
            return;
        }
        const QJsonObject object = document.object();
        if (object.contains(QLatin1String("error")) && !object.contains(QLatin1String("choices")))
            apiError(object, out);
        else
            out.push_back({OpenAIStreamEvent::Kind::Data, object, {}});
        return;
    }
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromRawData(piece.data(), piece.size()));
    if (!document.isObject() || !document.object().contains(QLatin1String("error")))
        return;
    apiError(document.object(), out);
}

void OpenAIStreamParser::apiError(const QJsonObject &body, std::vector<OpenAIStreamEvent> &out)
{
    const QJsonValue error = body.value(QLatin1String("error"));
    out.push_back({OpenAIStreamEvent::Kind::ApiError, {}, error.toObject().value(QLatin1String("message")).toString()});
    m_failed = true;
    m_partial.clear();
    m_held.clear();
    m_holding = false;
}

void OpenAIStreamParser::fail(QString message, std::vector<OpenAIStreamEvent> &out)
{
    out.push_back({OpenAIStreamEvent::Kind::Malformed, {}, std::move(message)});
    m_failed = true;
    m_partial.clear();
    m_held.clear();
    m_holding = false;
}
