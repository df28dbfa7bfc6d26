/*
 * Turns Markdown into the words a reader sees: md4c parses the UTF-8 text and its callbacks append
 * to one PlainText, passed along as user data. Text callbacks add the words, and the end of each
 * block adds the line breaks or the blanks between cells. Entity decoding and the check of link
 * targets stand on their own, and the first also serves the text callback.
 */
#include "markdown_text.h"

#include <QHash>
#include <QUrl>
#include <md4c.h>

unsigned markdownParserFlags()
{
    return MD_FLAG_TABLES | MD_FLAG_TASKLISTS | MD_FLAG_STRIKETHROUGH | MD_FLAG_PERMISSIVEAUTOLINKS | MD_FLAG_NOHTML;
}

QString decodeEntity(QStringView entity)
{
    if (entity.size() < 3 || entity.front() != u'&' || entity.back() != u';')
        return entity.toString();
    const QStringView body = entity.mid(1, entity.size() - 2);
    if (body.startsWith(u'#')) {
        bool ok = false;
        // For "&#x263A;" the body is "#x263A", so "263A" is read in base 16. Digits that do not
        // parse or overflow clear ok, and the entity stays as written.
        const bool hex = body.size() > 1 && (body[1] == u'x' || body[1] == u'X');
        const uint code = body.mid(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
        if (!ok)
            return entity.toString();
        // NUL and values outside Unicode come out as the replacement character.
        if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return QString(QChar(0xFFFD));
        const char32_t c = code;
        return QString::fromUcs4(&c, 1);
    }
    static const QHash<QString, QString> named{
        {QStringLiteral("amp"), QStringLiteral("&")},    {QStringLiteral("lt"), QStringLiteral("<")},
        {QStringLiteral("gt"), QStringLiteral(">")},     {QStringLiteral("quot"), QStringLiteral("\"")},
        {QStringLiteral("apos"), QStringLiteral("'")},   {QStringLiteral("nbsp"), QString(QChar(0xA0))},
        {QStringLiteral("copy"), QStringLiteral("©")},   {QStringLiteral("reg"), QStringLiteral("®")},
        {QStringLiteral("trade"), QStringLiteral("™")},  {QStringLiteral("hellip"), QStringLiteral("…")},
        {QStringLiteral("mdash"), QStringLiteral("—")},  {QStringLiteral("ndash"), QStringLiteral("–")},
        {QStringLiteral("laquo"), QStringLiteral("«")},  {QStringLiteral("raquo"), QStringLiteral("»")},
        {QStringLiteral("times"), QStringLiteral("×")},  {QStringLiteral("divide"), QStringLiteral("÷")},
        {QStringLiteral("deg"), QStringLiteral("°")},    {QStringLiteral("euro"), QStringLiteral("€")},
        {QStringLiteral("larr"), QStringLiteral("←")},   {QStringLiteral("rarr"), QStringLiteral("→")},
    };
    // Names are looked up without "&" and ";" and are case-sensitive: "&amp;" gives "&", "&AMP;"
    // stays as written.
    return named.value(body.toString(), entity.toString());
}

QString openableLinkTarget(const QString &href)
{
    const QString trimmed = href.trimmed();
    const qsizetype colon = trimmed.indexOf(u':');
    const qsizetype slash = trimmed.indexOf(u'/');
    // A colon after the first slash belongs to the path, so "/a:b" has no scheme, while
    // "host:80/x" has the scheme "host" and is refused below.
    const bool hasScheme = colon > 0 && (slash < 0 || colon < slash);
    if (!hasScheme) {
        if (trimmed.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
            return QStringLiteral("http://") + trimmed;
        if (trimmed.contains(u'@') && !trimmed.contains(u'/'))
            return QStringLiteral("mailto:") + trimmed;
        // Relative paths and fragments end here, as there is no base address to resolve them
        // against.
        return {};
    }
    // Lowered for the comparison only; the address is returned with its own capitals.
    const QString scheme = trimmed.left(colon).toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto"))
        return trimmed;
    return {};
}

namespace {

struct PlainText {
    QString out;

    // Ends the line at most once, so a paragraph, its list item and the list closing together
    // leave a single break, and nothing is added before the first word.
    void endLine()
    {
        while (out.endsWith(u' '))
            out.chop(1);
        if (!out.isEmpty() && !out.endsWith(u'\n'))
            out += u'\n';
    }
};

// md4c calls the block and span callbacks without checking that they are set, so those with
// nothing to do must exist too. A non-zero return would abort the parse.
int enterBlock(MD_BLOCKTYPE, void *, void *)
{
    return 0;
}

int leaveBlock(MD_BLOCKTYPE type, void *, void *userdata)
{
    auto *p = static_cast<PlainText *>(userdata);
    switch (type) {
    case MD_BLOCK_TH:
    case MD_BLOCK_TD:
        // One blank parts the cells, and endLine() drops the last one when the row closes: "| a |
        // b |" becomes "a b" and a line break.
        if (!p->out.isEmpty() && !p->out.endsWith(u'\n') && !p->out.endsWith(u' '))
            p->out += u' ';
        break;
    case MD_BLOCK_DOC:
        break;
    default:
        p->endLine();
    }
    return 0;
}

int span(MD_SPANTYPE, void *, void *)
{
    return 0;
}

int text(MD_TEXTTYPE type, const MD_CHAR *chars, MD_SIZE size, void *userdata)
{
    auto *p = static_cast<PlainText *>(userdata);
    // The characters come with a length in bytes and no terminating NUL.
    const QString s = QString::fromUtf8(chars, qsizetype(size));
    switch (type) {
    case MD_TEXT_NULLCHAR: p->out += QChar(0xFFFD); break;
    case MD_TEXT_BR: p->out += u'\n'; break;
    // A line break in the source is only a blank in rendered text, unlike the hard break above.
    case MD_TEXT_SOFTBR: p->out += u' '; break;
    case MD_TEXT_ENTITY: p->out += decodeEntity(s); break;
    default: p->out += s;
    }
    return 0;
}

} // namespace

QString markdownToPlainText(const QString &source)
{
    const QByteArray utf8 = source.toUtf8();
    PlainText plain;
    MD_PARSER parser{};
    parser.flags = markdownParserFlags();
    parser.enter_block = enterBlock;
    parser.leave_block = leaveBlock;
    parser.enter_span = span;
    parser.leave_span = span;
    parser.text = text;
    // When the parse fails the source is returned with its marks, so the text is not lost.
    if (md_parse(utf8.constData(), MD_SIZE(utf8.size()), &parser, &plain) != 0)
        return source;
    return plain.out.trimmed();
}
