/*
 * Turns one logged multipart request back into its form fields by splitting the body at the
 * boundary its content-type header names.
 */
#pragma once
#include <QJsonObject>
#include <QList>
#include <QRegularExpression>
#include <QString>

// The fields of a multipart form the stand-in logged, in the order sent.
struct LoggedField {
    QString name;
    // Empty when the part's header carries no filename.
    QString fileName;
    QString value;
};

inline QList<LoggedField> formFields(const QJsonObject &request)
{
    const QString contentType = request.value(QStringLiteral("headers")).toObject().value(QStringLiteral("content-type")).toString();
    static const QRegularExpression boundaryPattern(QStringLiteral("boundary=\"?([^\";]+)\"?"));
    const QString boundary = boundaryPattern.match(contentType).captured(1);
    QList<LoggedField> fields;
    // Without a boundary the split below would cut the body at every bare "--", so such a request
    // gives no fields.
    if (boundary.isEmpty())
        return fields;
    const QString body = request.value(QStringLiteral("body")).toString();
    static const QRegularExpression head(QStringLiteral("name=\"([^\"]*)\"(?:; filename=\"([^\"]*)\")?"));
    for (const QString &part : body.split(QStringLiteral("--") + boundary)) {
        // The text before the first boundary and the "--" after the last one hold no blank line,
        // so they drop out here.
        const qsizetype split = part.indexOf(QStringLiteral("\r\n\r\n"));
        if (split < 0)
            continue;
        const QRegularExpressionMatch match = head.match(part.left(split));
        if (!match.hasMatch())
            continue;
        QString value = part.mid(split + 4);
        value.chop(2); // the line break before the next boundary
        fields.append({match.captured(1), match.captured(2), value});
    }
    return fields;
}
