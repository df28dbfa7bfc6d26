/*
 * Splits a multipart/form-data body into its parts and finds parts by name. The parser takes the
 * boundary from the Content-Type value and walks from delimiter to delimiter; at the first
 * malformed spot it returns an empty list, dropping parts already read.
 */
#include "multipart_form.h"

#include <QRegularExpression>

namespace {

QByteArray boundaryOf(const QByteArray &contentType)
{
    static const QRegularExpression pattern(QStringLiteral(R"re(^\s*multipart/form-data\s*;.*boundary="?([^";]+)"?)re"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(contentType));
    return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray();
}

QString dispositionValue(const QByteArray &disposition, const char *key)
{
    // Requiring the start or a semicolon before the key keeps "name" from matching inside
    // filename="...".
    const QRegularExpression pattern(QStringLiteral(R"re((?:^|;)\s*%1="([^"]*)")re").arg(QLatin1String(key)));
    const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(disposition));
    return match.hasMatch() ? match.captured(1) : QString();
}

} // namespace

QList<FormPart> parseMultipartForm(const QByteArray &contentType, const QByteArray &body)
{
    const QByteArray boundary = boundaryOf(contentType);
    if (boundary.isEmpty())
        return {};
    const QByteArray delimiter = "--" + boundary;
    qsizetype at = body.indexOf(delimiter);
    if (at < 0)
        return {};
    QList<FormPart> parts;
    for (;;) {
        at += delimiter.size();
        // Two dashes after a delimiter mark the end of the form, the only exit that returns the
        // parts.
        if (body.mid(at, 2) == "--")
            return parts;
        if (body.mid(at, 2) != "\r\n")
            return {};
        at += 2;
        const qsizetype headEnd = body.indexOf("\r\n\r\n", at);
        const qsizetype next = body.indexOf("\r\n" + delimiter, at);
        if (headEnd < 0 || next < 0 || headEnd > next)
            return {};
        FormPart part;
        // Splitting at '\n' leaves a '\r' on each line, which trimmed() removes below.
        for (const QByteArray &line : body.mid(at, headEnd - at).split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-disposition") {
                part.name = dispositionValue(value, "name");
                part.fileName = dispositionValue(value, "filename");
            } else if (name == "content-type") {
                part.contentType = value;
            }
        }
        part.body = body.mid(headEnd + 4, next - headEnd - 4);
        parts.append(part);
        // Skips the CR LF, which belongs to the delimiter and not to the part's body, so the next
        // pass again starts exactly on the dashes.
        at = next + 2;
    }
}

// The pointer refers into the caller's list, so it is valid only while that list lives unchanged.
const FormPart *findPart(const QList<FormPart> &parts, const QString &name)
{
    for (const FormPart &part : parts) {
        if (part.name == name)
            return &part;
    }
    return nullptr;
}
