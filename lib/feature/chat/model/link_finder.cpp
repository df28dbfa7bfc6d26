/*
 * Picks web addresses out of a message in one forward pass and prepares a chosen one for opening.
 * findLinks() looks for a scheme, runs to the end of the word, trims what belongs to the sentence
 * and records the span. The offset is added to the positions only, so a caller can pass the tail
 * of a longer text and get places in the whole.
 */
#include "link_finder.h"

#include <QUrl>

namespace {

bool endsAddress(QChar c)
{
    return c.isSpace() || c == u'<' || c == u'>' || c == u'"';
}

bool isTrailingPunctuation(QChar c)
{
    return c == u'.' || c == u',' || c == u';' || c == u':' || c == u'!' || c == u'?' || c == u'\''
        || c == u'*' || c == u'_';
}

// Length of "http://" or "https://" at `at`, 0 when neither starts there.
qsizetype schemeLength(QStringView text, qsizetype at)
{
    const QStringView rest = text.mid(at);
    if (rest.startsWith(u"https://", Qt::CaseInsensitive))
        return 8;
    if (rest.startsWith(u"http://", Qt::CaseInsensitive))
        return 7;
    return 0;
}

} // namespace

QList<LinkSpan> findLinks(QStringView text, qsizetype offset)
{
    QList<LinkSpan> links;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const QChar c = text[i];
        if (c != u'h' && c != u'H') {
            ++i;
            continue;
        }
        const qsizetype scheme = schemeLength(text, i);
        if (scheme == 0) {
            ++i;
            continue;
        }
        qsizetype end = i + scheme;
        while (end < n && !endsAddress(text[end]))
            ++end;
        // Closing punctuation belongs to the sentence; a closing bracket only when none was opened.
        while (end > i + scheme) {
            const QChar last = text[end - 1];
            if (isTrailingPunctuation(last)) {
                --end;
                continue;
            }
            // Brackets are compared over the whole address: one ending in "x_(y)" has one of each
            // and keeps its bracket, while one ending in "x)" has 0 against 1 and loses it.
            if (last == u')' || last == u']') {
                const QChar open = last == u')' ? u'(' : u'[';
                const QStringView body = text.mid(i, end - i);
                if (body.count(open) < body.count(last)) {
                    --end;
                    continue;
                }
            }
            break;
        }
        const qsizetype hostStart = i + scheme;
        // Trimming may have eaten everything after the scheme, so the length is tested before the
        // first host character is looked at.
        const bool hasHost = end > hostStart && QStringView(u"/$.?#").indexOf(text[hostStart]) < 0;
        if (hasHost)
            links.append({offset + i, end - i, text.mid(i, end - i).toString()});
        // The search resumes behind the address, so a second scheme inside it does not become a
        // link of its own.
        i = qMax(end, i + scheme);
    }
    return links;
}

QString openableAddress(const QString &link)
{
    const QUrl url(link, QUrl::TolerantMode);
    return url.isValid() ? url.toString(QUrl::FullyEncoded) : link;
}
