/*
 * Parses INI text line by line into a flat "section/key" table. parse() tracks the current section
 * and hands the part after the first "=" to valueOf(), which sends quoted values to quoted() and
 * cuts trailing comments from plain ones. A line that cannot be read adds a numbered problem and
 * is skipped, so one mistake does not lose the rest of the file.
 */
#include "config_file.h"

#include "data/helper/strict_utf8.h"

#include <optional>

namespace {

// Result of reading one value: a non-empty problem means the text must not be used.
struct Value {
    QString text;
    QString problem;
};

// The comment that starts at a ';' following a blank, or the end of the line.
qsizetype commentStart(QStringView text)
{
    // Starts at 1 because each step looks at the character before; valueOf() deals with a leading
    // ';' itself. "a;b ; note" is cut at the second semicolon, leaving "a;b".
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (text[i] == u';' && (text[i - 1] == u' ' || text[i - 1] == u'\t'))
            return i;
    }
    return text.size();
}

// Expects text that begins with the opening quote, hence the start at index 1.
Value quoted(QStringView text)
{
    QString value;
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\\' && i + 1 < text.size() && (text[i + 1] == u'"' || text[i + 1] == u'\\')) {
            value += text[++i];
        } else if (c == u'"') {
            const QStringView rest = text.mid(i + 1).trimmed();
            if (!rest.isEmpty() && !rest.startsWith(u';'))
                return {{}, QStringLiteral("only a comment may follow the closing quote")};
            return {value, {}};
        } else {
            value += c;
        }
    }
    return {{}, QStringLiteral("the closing quote is missing")};
}

Value valueOf(QStringView raw)
{
    const QStringView text = raw.trimmed();
    if (text.startsWith(u'"'))
        return quoted(text);
    // Trimming has removed the blank before this ';', so commentStart() would miss it; "key= ;
    // note" is an empty value.
    if (text.startsWith(u';'))
        return {};
    return {text.left(commentStart(text)).trimmed().toString(), {}};
}

} // namespace

ConfigFile ConfigFile::parse(const QByteArray &text)
{
    ConfigFile file;
    QString section;
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype index = 0; index < lines.size(); ++index) {
        QByteArray bytes = lines.at(index);
        // Some editors put a byte order mark at the start of a file; left in, it would become part
        // of the first key or section name.
        if (index == 0 && bytes.startsWith("\xEF\xBB\xBF"))
            bytes.remove(0, 3);
        const QString where = QStringLiteral("line %1: ").arg(index + 1);
        const std::optional<QString> decoded = decodeUtf8Strictly(bytes);
        if (!decoded) {
            file.problems << where + QStringLiteral("not UTF-8 text");
            continue;
        }
        // Trimming also drops the carriage return left by Windows line ends.
        const QStringView line = QStringView(*decoded).trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            const QStringView after = close < 0 ? QStringView() : line.mid(close + 1).trimmed();
            if (close < 0 || (!after.isEmpty() && !after.startsWith(u';') && !after.startsWith(u'#'))) {
                file.problems << where + QStringLiteral("a section name must be written [name]");
                // The old section is dropped too, so the keys that follow are not filed under the
                // wrong name; they are stored without a section.
                section = QString();
                continue;
            }
            section = line.mid(1, close - 1).trimmed().toString();
            continue;
        }
        // Only the first "=" separates, so a value may contain more of them: "a=b=c" gives key "a"
        // and value "b=c".
        const qsizetype equals = line.indexOf(u'=');
        const QString key = equals < 0 ? QString() : line.left(equals).trimmed().toString();
        if (key.isEmpty()) {
            file.problems << where + QStringLiteral("a line must be [section], key=value or a comment");
            continue;
        }
        const QString path = section.isEmpty() ? key : section + u'/' + key;
        const Value value = valueOf(line.mid(equals + 1));
        if (!value.problem.isEmpty()) {
            file.problems << where + path + QStringLiteral(": ") + value.problem;
            continue;
        }
        // When a key is repeated, the last readable line wins.
        file.values.insert(path, value.text);
    }
    return file;
}
