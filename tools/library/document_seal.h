#pragma once
#include "document_check.h"

#include <QString>
#include <optional>

struct SealOutcome {
    bool sealed = false;
    QString message;        // what was done, or why the document was refused
    QList<Finding> findings; // the rules a refused document breaks
};

// Writes or replaces the header of a library document: "key" becomes the enciphered model API key,
// "source" the given address (or the one the header already has). The rest of the text is kept as it
// is, byte for byte, and the file is replaced atomically; a document that breaks a rule outside its
// header, or whose element 0 is not a header, is left untouched.
SealOutcome sealLibraryDocument(const QString &path, const QString &apiKey, const std::optional<QString> &source,
                                const CipherSettings &cipher);
