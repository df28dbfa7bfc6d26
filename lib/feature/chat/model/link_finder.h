#pragma once
#include <QList>
#include <QString>
#include <QStringView>

// A web address found in a message: where it stands in the text and the address to open.
struct LinkSpan {
    qsizetype start = 0;
    qsizetype length = 0;
    QString url;
    bool operator==(const LinkSpan &) const = default;
};

// Finds the http and https addresses in a text. An address runs to the next blank (or <, > or a
// double quote); closing punctuation at its end is left out, a closing bracket only when the address
// opened none. An address never spans a blank, so a growing text only needs its last word looked at
// again.
QList<LinkSpan> findLinks(QStringView text, qsizetype offset = 0);

// The address a link opens, as the system takes it: parsed tolerantly, so characters a strict parser
// refuses (|, {, ^, blanks, non-ASCII) come out percent-encoded. Unparsable text is returned unchanged.
QString openableAddress(const QString &link);
