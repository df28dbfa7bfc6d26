/*
 * Turns the manifest's bytes into an UpdateManifest or throws a TextError. The body is decoded
 * strictly, walked once as XML into a map of element names and texts, then checked for the
 * required names and a usable address. Nothing partial is returned.
 */
#include "update_manifest.h"

#include "core/text_error.h"

#include <QMap>
#include <QStringDecoder>
#include <QUrl>
#include <QXmlStreamReader>

namespace {

// Checked in this order, so the error names the first one missing.
const QStringList requiredElements{QStringLiteral("version"), QStringLiteral("URL"), QStringLiteral("ForceUpdate"),
                                   QStringLiteral("filename")};

QString decodeStrictUtf8(const QByteArray &body)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(body);
    if (decoder.hasError())
        throw TextError(QStringLiteral("manifest is not valid UTF-8"));
    return text;
}

// Walks the whole document (so a fault anywhere counts) and collects the first of each child of the
// first "update" under the first "Company". Names compare with their prefix, exactly.
QMap<QString, QString> readUpdateElement(const QString &text)
{
    QXmlStreamReader reader(text);
    // Names stay as written: "x:update" does not match "update".
    reader.setNamespaceProcessing(false);
    QMap<QString, QString> fields;
    int depth = 0;
    // Depth of the open element, or -1 outside it. With Company at depth 2 and its update at 3,
    // the fields are the elements at depth 4.
    int companyDepth = -1;
    int updateDepth = -1;
    bool companySeen = false;
    bool updateSeen = false;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            const QString name = reader.qualifiedName().toString();
            if (updateDepth >= 0 && depth == updateDepth + 1) {
                if (fields.contains(name)) {
                    // The first of two equal names wins; the repeat is skipped whole, so its
                    // children are not taken for fields.
                    reader.skipCurrentElement();
                } else {
                    // Reads through the element's end tag and joins nested text, which would
                    // otherwise be an error.
                    fields.insert(name, reader.readElementText(QXmlStreamReader::IncludeChildElements));
                }
                --depth; // the reader stands on this element's end now
            } else if (companyDepth >= 0 && depth == companyDepth + 1 && !updateSeen
                       && name == QLatin1String("update")) {
                // Never reset, so a second update element is ignored even after the first has
                // closed.
                updateSeen = true;
                updateDepth = depth;
            } else if (!companySeen && name == QLatin1String("Company")) {
                companySeen = true;
                companyDepth = depth;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            // Compared before the decrement, since an element closes at the depth it opened at.
            if (depth == updateDepth)
                updateDepth = -1;
            if (depth == companyDepth)
                companyDepth = -1;
            --depth;
        }
    }
    // Comes before the missing-element checks: a document cut off early is reported as malformed,
    // not as lacking Company.
    if (reader.hasError())
        throw TextError(QStringLiteral("manifest is not well-formed XML: %1").arg(reader.errorString()));
    if (!companySeen)
        throw TextError(QStringLiteral("manifest has no Company element"));
    if (!updateSeen)
        throw TextError(QStringLiteral("manifest has no update element"));
    return fields;
}

} // namespace

UpdateManifest parseUpdateManifest(const QByteArray &body)
{
    const QMap<QString, QString> fields = readUpdateElement(decodeStrictUtf8(body));
    for (const QString &name : requiredElements) {
        // Presence is enough here: an empty version or filename element passes, while an empty URL
        // fails the address check below.
        if (!fields.contains(name))
            throw TextError(QStringLiteral("manifest has no %1 element").arg(name));
    }
    UpdateManifest manifest;
    manifest.version = fields.value(QStringLiteral("version"));
    // Only the address is trimmed. Version and file name keep their whitespace, so " 1.0" counts
    // as different from "1.0".
    manifest.url = fields.value(QStringLiteral("URL")).trimmed();
    // "TRUE" and "True" count; any other text, even "true" with a space around it, makes the
    // update optional.
    manifest.isForce = fields.value(QStringLiteral("ForceUpdate")).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    manifest.fileName = fields.value(QStringLiteral("filename"));
    const QUrl url(manifest.url, QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        throw TextError(QStringLiteral("manifest names no usable archive address"));
    return manifest;
}
