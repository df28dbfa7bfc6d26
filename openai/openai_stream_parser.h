#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <limits>
#include <vector>

// What one streamed body carries, in order.
struct OpenAIStreamEvent {
    enum class Kind {
        Data,      // the JSON text of a "data:" line, for the chunk decoder
        Done,      // "data: [DONE]": the server says the answer is whole
        ApiError,  // a server's error, in any of the shapes servers send it; message = the server's text
        Malformed, // bytes that are not UTF-8
    };
    Kind kind = Kind::Data;
    QByteArray data;
    QString message;

    bool operator==(const OpenAIStreamEvent &) const = default;
};

// Turns the bytes of a streamed chat completion into events, however the bytes are cut into reads.
// Lines end at LF, CR or CR LF. A line that starts with "data:" (the space after it is optional),
// "error:" or contains "[DONE]" is taken at once, after everything held back so far joined into one
// piece; other lines are held back, so a JSON error body spread over several lines is read as one.
// Comment lines (":") and the other fields of an event ("event:", "id:", "retry:") are dropped.
// "[DONE]" gives a Done event and ends nothing but that line: whoever reads the events decides.
// Errors are ApiError events, whichever way a server words them: a JSON object whose "error" is an
// object or a text (with or without "choices", as a proxy sends it mid-answer), one whose "object"
// is "error", or an "error:" line. Lines that are neither data nor a JSON object are ignored. After a
// Malformed or an ApiError event the parser ignores the rest of the body. A line, or the lines held
// back, longer than the cap is Malformed too, so an endless line costs no more memory than the cap.
class OpenAIStreamParser {
public:
    explicit OpenAIStreamParser(qsizetype lineCap = std::numeric_limits<qsizetype>::max()) : m_lineCap(lineCap) {}
    void feed(QByteArrayView bytes, std::vector<OpenAIStreamEvent> &out);
    // The body has ended: what is held back is taken.
    void finish(std::vector<OpenAIStreamEvent> &out);
    bool hasFailed() const { return m_failed; }

private:
    void takeLine(QByteArrayView line, std::vector<OpenAIStreamEvent> &out);
    void flushHeld(std::vector<OpenAIStreamEvent> &out);
    void handlePiece(QByteArrayView piece, std::vector<OpenAIStreamEvent> &out);
    void fail(QString message, std::vector<OpenAIStreamEvent> &out);
    // True when the object is one of the error shapes, which is then given as an ApiError.
    bool apiError(const QJsonObject &body, std::vector<OpenAIStreamEvent> &out);
    void apiMessage(QString message, std::vector<OpenAIStreamEvent> &out);
    bool overCap(qsizetype size, std::vector<OpenAIStreamEvent> &out);

    qsizetype m_lineCap;

    QByteArray m_partial;    // bytes of the line not yet ended
    bool m_afterCr = false;  // the last byte seen was a CR, so an LF right after it ends nothing
    QByteArray m_held;       // lines held back, joined
    bool m_holding = false;
    bool m_failed = false;
};

// How many leading bytes are well-formed UTF-8 (all of them when the bytes are).
qsizetype validUtf8Prefix(QByteArrayView bytes);
inline bool isValidUtf8(QByteArrayView bytes)
{
    return validUtf8Prefix(bytes) == bytes.size();
}
