#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// One thing a check found: where in the document, and the rule that is broken (an error) or a
// pitfall the format allows but a person deploying the library would want to know of (a warning).
struct Finding {
    enum class Severity { error, warning };
    Severity severity;
    QString where;
    QString rule;
};

struct CipherSettings {
    QString key;
    QString iv;
};

// Checks a library document's bytes against every rule of the format and the template pitfalls.
// With cipher settings, the header's "key" must also decipher to a key fit for a request header.
QList<Finding> checkLibraryDocument(const QByteArray &bytes, const std::optional<CipherSettings> &cipher);

bool hasErrors(const QList<Finding> &findings);
