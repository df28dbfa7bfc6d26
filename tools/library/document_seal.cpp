/*
 * Rewrites the header, element 0 of a library document, and leaves the text around it as it was.
 * The bytes are checked and parsed first, then the same text is scanned by hand for the exact
 * range of element 0, because a parsed QJsonArray holds values but no positions. The new header is
 * spliced into that range, and the result is parsed and deciphered again before anything is
 * written. A refusal at any of these steps leaves the file untouched.
 */
#include "document_seal.h"

#include "core/text_error.h"
#include "data/helper/library_cipher.h"
#include "data/helper/library_format.h"
#include "data/helper/strict_utf8.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

// Must equal the place checkLibraryDocument names in its header findings: sealLibraryDocument
// compares the two to tell which errors a new header repairs.
const QString headerWhere = QStringLiteral("element 0 (header)");

// The four characters JSON accepts as whitespace; QChar::isSpace() would accept others too, such
// as the no-break space.
bool isSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// A half-open range of positions in the QString: end is one past the last character.
struct Span {
    qsizetype start = 0;
    qsizetype end = 0;
};

// Where element 0 lies in the text of a document already known to be a non-empty JSON array.
Span firstElement(const QString &text)
{
    // For [ {"a":"]"}, 1] the scan starts at 1, skips the space and sets start to 2. The bracket
    // inside the string is passed over, the brace at 10 brings depth back to 0, and end becomes
    // 11.
    qsizetype i = text.indexOf(QLatin1Char('[')) + 1;
    while (i < text.size() && isSpace(text.at(i)))
        ++i;
    Span span{i, i};
    int depth = 0;
    bool inString = false;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (inString) {
            // Skipping the character after a backslash keeps an escaped quote from ending the
            // string.
            if (c == QLatin1Char('\\'))
                ++i;
            else if (c == QLatin1Char('"'))
                inString = false;
            continue;
        }
        if (c == QLatin1Char('"')) {
            inString = true;
        } else if (c == QLatin1Char('{') || c == QLatin1Char('[')) {
            ++depth;
        } else if (c == QLatin1Char('}') || c == QLatin1Char(']')) {
            // A closing bracket at depth 0 is the array's own, as in [5], where the element ends
            // at index 2.
            if (depth == 0)
                break;
            if (--depth == 0) {
                // Steps past the closing bracket, so that the span includes it.
                ++i;
                break;
            }
        } else if (depth == 0 && (c == QLatin1Char(',') || isSpace(c))) {
            // A number or other scalar has no closing bracket, so the comma or whitespace after it
            // ends the element.
            break;
        }
    }
    span.end = i;
    return span;
}

QString jsonString(const QString &value)
{
    // QJsonDocument takes an array or object at the top, not a bare string, so the value is
    // wrapped in an array and the outer brackets are cut off, leaving the quotes and escapes.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// The header in the document's own layout: indented like element 0 when the document is indented.
QString headerText(const QString &text, Span span, const QString &cipherText, const QString &source)
{
    const qsizetype open = text.indexOf(QLatin1Char('['));
    const QString before = text.mid(open + 1, span.start - open - 1);
    const qsizetype newline = before.lastIndexOf(QLatin1Char('\n'));
    const QString key = QStringLiteral("\"key\": ") + jsonString(cipherText);
    const QString address = QStringLiteral("\"source\": ") + jsonString(source);
    if (newline < 0)
        return QLatin1Char('{') + key + QStringLiteral(", ") + address + QLatin1Char('}');
    // With a line break and two spaces before element 0, the members are indented by four spaces
    // and the closing brace by two. Without a line break the header stays on one line.
    const QString indent = before.mid(newline + 1);
    const QString inner = QLatin1Char('\n') + indent + indent;
    return QLatin1Char('{') + inner + key + QLatin1Char(',') + inner + address + QLatin1Char('\n') + indent + QLatin1Char('}');
}

SealOutcome refuse(QString message, QList<Finding> findings = {})
{
    return SealOutcome{false, std::move(message), std::move(findings)};
}

} // namespace

SealOutcome sealLibraryDocument(const QString &path, const QString &apiKey, const std::optional<QString> &source,
                                const CipherSettings &cipher)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    const QFileDevice::Permissions permissions = file.permissions();
    file.close();

    QList<Finding> blocking;
    // No cipher settings are passed, because the old key is about to be replaced and need not
    // decipher. Warnings do not block sealing.
    for (const Finding &finding : checkLibraryDocument(bytes, std::nullopt)) {
        // The header's own faults are what sealing repairs; a value that is not a header (an item put
        // first, a number) is not replaced.
        const bool repaired = finding.where == headerWhere && !finding.rule.startsWith(QLatin1String("the header must be"));
        if (finding.severity == Finding::Severity::error && !repaired)
            blocking << finding;
    }
    if (!blocking.isEmpty())
        return refuse(QStringLiteral("%1 was left untouched: it breaks the rules below").arg(path), blocking);

    // This dereference, and first() below, rely on the check above having refused undecodable text
    // and an empty array.
    const QString text = *decodeUtf8Strictly(bytes);
    const QJsonArray elements = LibraryFormat::parseDocument(text);
    const QJsonObject oldHeader = elements.first().toObject();
    // A source given by the caller wins over the header's own, which counts only if it is a JSON
    // string.
    QString address;
    if (source)
        address = *source;
    else if (oldHeader.value(QStringLiteral("source")).isString())
        address = oldHeader.value(QStringLiteral("source")).toString();
    else
        return refuse(QStringLiteral("%1 was left untouched: its header has no \"source\"; give one with --source").arg(path));

    QString sealed;
    try {
        const QString cipherText = encipherLibraryKey(apiKey, cipher.key, cipher.iv);
        const Span span = firstElement(text);
        sealed = text.left(span.start) + headerText(text, span, cipherText, address) + text.mid(span.end);
        const QJsonArray check = LibraryFormat::parseDocument(sealed);
        const QJsonObject header = check.first().toObject();
        // The sizes are compared first so that std::equal cannot run past the end of check; both
        // ranges start at 1 because the header is meant to differ.
        const bool sameItems = check.size() == elements.size()
            && std::equal(elements.begin() + 1, elements.end(), check.begin() + 1);
        if (!sameItems || header.value(QStringLiteral("source")).toString() != address
            || decipherLibraryKey(header.value(QStringLiteral("key")).toString(), cipher.key, cipher.iv) != apiKey)
            return refuse(QStringLiteral("%1 was left untouched: the sealed document did not read back as written").arg(path));
    } catch (const TextError &failure) {
        return refuse(QStringLiteral("%1 was left untouched: %2").arg(path, failure.text()));
    }

    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return refuse(QStringLiteral("cannot write %1: %2").arg(path, out.errorString()));
    // Carries the original file's permissions over to the one that replaces it.
    out.setPermissions(permissions);
    out.write(sealed.toUtf8());
    // QSaveFile remembers a failed write and then makes commit() fail, so this one test covers
    // both; the original stays in place until commit() succeeds.
    if (!out.commit())
        return refuse(QStringLiteral("cannot write %1: %2").arg(path, out.errorString()));
    return SealOutcome{true, QStringLiteral("%1: header sealed (source %2)").arg(path, address), {}};
}
