/*
 * Checks the bytes of a prompt library document and returns a list of findings, each an error or a
 * warning with its place. Malformed UTF-8, unreadable JSON and an empty array end the check at
 * once, since nothing after them could be read. Otherwise element 0 is checked as the header and
 * the rest as items, and all their findings are gathered in one Checker. The cipher settings are
 * optional and are tried out first; without usable ones the header's key is checked for its form
 * alone.
 */
#include "document_check.h"

#include "core/text_error.h"
#include "data/helper/library_cipher.h"
#include "data/helper/library_format.h"
#include "data/helper/prompt_fields.h"
#include "data/helper/strict_utf8.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>

namespace {

// Byte offset of the first malformed UTF-8 sequence (overlong forms, surrogates and values past
// U+10FFFF included), or -1.
qsizetype firstMalformedUtf8(const QByteArray &bytes)
{
    // Plain char may be signed, and bytes from 0x80 up would then compare as negative numbers.
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size;) {
        const unsigned char lead = data[i];
        int length = 0;
        char32_t value = 0;
        // The ranges leave out C0 and C1, which could only begin overlong two-byte forms, and F5
        // upwards, which would pass U+10FFFF. A stray continuation byte also lands in the last
        // branch.
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            value = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            value = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            value = lead & 0x07;
        } else {
            return i;
        }
        // A sequence cut off by the end of the input is reported at its lead byte, and the loop
        // below never reads past the buffer.
        if (i + length > size)
            return i;
        for (int k = 1; k < length; ++k) {
            if ((data[i + k] & 0xC0) != 0x80)
                return i;
            // Each continuation byte adds six bits. For E2 82 AC the value goes from 2 to 0x82 to
            // 0x20AC.
            value = (value << 6) | (data[i + k] & 0x3F);
        }
        // Two-byte forms need no test because their lead starts at C2. E0 80 80 gives 0 and is
        // overlong, ED A0 80 gives the surrogate D800, and F4 90 80 80 gives 110000, past the end.
        const bool overlong = (length == 3 && value < 0x800) || (length == 4 && value < 0x10000);
        if (overlong || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF)
            return i;
        i += length;
    }
    return -1;
}

// Collects findings in the order the checks run. The methods add to the list and return nothing,
// so one faulty element does not stop the others from being examined.
class Checker {
public:
    QList<Finding> findings;

    void error(const QString &where, const QString &rule) { findings << Finding{Finding::Severity::error, where, rule}; }
    void warning(const QString &where, const QString &rule) { findings << Finding{Finding::Severity::warning, where, rule}; }

    void checkHeader(const QJsonValue &header, const std::optional<CipherSettings> &cipher)
    {
        const QString where = QStringLiteral("element 0 (header)");
        const QJsonObject fields = header.toObject();
        // A single item key is enough to tell that the header was left out. This is reported once
        // and ends the header check, as complaints about missing header fields would only
        // distract. A value that is no object yields no fields and passes on to headerProblems().
        for (const char *itemKey : {"act", "cmd", "prompt", "tags", "enable"}) {
            if (fields.contains(QLatin1String(itemKey))) {
                error(where, QStringLiteral("the header must be the first element, but element 0 looks like an item "
                                            "(the header is an object with \"key\" and \"source\", or null)"));
                return;
            }
        }
        const QStringList problems = LibraryFormat::headerProblems(header);
        for (const QString &problem : problems)
            error(where, problem);
        if (header.isNull()) {
            warning(where, QStringLiteral("the header is null: loading stores no model API key and no source address"));
            return;
        }
        // The lines below read the fields as strings, which is worthwhile only after the form of
        // the header has been accepted.
        if (!problems.isEmpty())
            return;
        checkSource(where, fields.value(QStringLiteral("source")).toString());
        const QString cipherText = fields.value(QStringLiteral("key")).toString();
        // By default Qt skips characters outside the alphabet; the abort option turns them into a
        // failure. toLatin1() replaces characters it cannot hold with '?', which is refused as
        // well.
        const auto decoded = QByteArray::fromBase64Encoding(cipherText.toLatin1(), QByteArray::Base64Encoding
                                                                                       | QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) {
            error(where, QStringLiteral("\"key\" must be standard Base64 text"));
            return;
        }
        // Empty text decodes without error, so emptiness needs its own test. 32 bytes pass; 20 do
        // not, being one block and a quarter.
        if (decoded.decoded.isEmpty() || decoded.decoded.size() % 16 != 0) {
            error(where, QStringLiteral("\"key\" must be AES-256-CBC cipher text, a whole number of 16-byte blocks (it has %1 bytes)")
                             .arg(decoded.decoded.size()));
            return;
        }
        if (!cipher)
            return;
        try {
            // A key of nothing but blanks counts as empty too.
            if (decipherLibraryKey(cipherText, cipher->key, cipher->iv).trimmed().isEmpty())
                error(where, QStringLiteral("\"key\" deciphers to an empty model API key"));
        } catch (const TextError &failure) {
            error(where, QStringLiteral("\"key\" does not decipher with the configured key and IV: ") + failure.text());
        }
    }

    void checkSource(const QString &where, const QString &source)
    {
        // Strict mode rejects a malformed address instead of repairing it. The empty text is
        // handled first because it would also count as invalid and deserves its own message.
        const QUrl url(source, QUrl::StrictMode);
        if (source.isEmpty())
            warning(where, QStringLiteral("\"source\" is empty: the private assistant's document button does nothing"));
        else if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))
                 || url.host().isEmpty())
            warning(where, QStringLiteral("\"source\" should be an http(s) address, found \"%1\"").arg(source));
    }

    void checkItems(const QJsonArray &elements)
    {
        // Maps the folder tags followed by the label to the first element that used them.
        QHash<QStringList, qsizetype> firstAt;
        for (qsizetype i = 1; i < elements.size(); ++i) {
            const QJsonValue element = elements.at(i);
            // Read before the item is validated, so that even a faulty item can be named by its
            // label. For a value that is no object the label is empty and the index stands alone.
            const QString label = element.toObject().value(QStringLiteral("act")).toString();
            const QString where = label.isEmpty() ? QStringLiteral("element %1").arg(i)
                                                  : QStringLiteral("element %1 (\"%2\")").arg(i).arg(label);
            const QStringList problems = LibraryFormat::itemProblems(element);
            for (const QString &problem : problems)
                error(where, problem);
            // A malformed item is not registered, so it cannot be named as the earlier twin of a
            // later one.
            if (!problems.isEmpty())
                continue;
            const QJsonObject object = element.toObject();
            QStringList path;
            for (const QJsonValue tag : object.value(QStringLiteral("tags")).toArray())
                path << tag.toString();
            checkNames(where, path, label, object.value(QStringLiteral("enable")).toBool());
            // Added only after checkNames(), which expects the tags without the label.
            path << label;
            // The first index stays in the table: with the same path at 1, 4 and 7, the findings
            // for 4 and 7 both name element 1.
            const auto earlier = firstAt.constFind(path);
            if (earlier != firstAt.cend())
                warning(where, QStringLiteral("same folder and label as element %1, which can no longer be opened: "
                                              "a menu opens the last item with a given folder and label")
                                   .arg(earlier.value()));
            else
                firstAt.insert(path, i);
            checkTemplate(where, object.value(QStringLiteral("prompt")).toString());
        }
    }

    void checkNames(const QString &where, const QStringList &tags, const QString &label, bool enabled)
    {
        // Blank tags are tested first, so a tag of spaces gives one warning instead of two. Tags
        // are numbered from 0 in the message.
        for (qsizetype t = 0; t < tags.size(); ++t) {
            if (tags.at(t).trimmed().isEmpty())
                warning(where, QStringLiteral("tag %1 is blank: a folder without a visible name").arg(t));
            else if (tags.at(t) != tags.at(t).trimmed())
                warning(where, QStringLiteral("tag %1 (\"%2\") has blanks at its ends: names are compared exactly").arg(t).arg(tags.at(t)));
        }
        // A blank label matters only for an enabled item; a disabled one gets no warning.
        if (enabled && label.trimmed().isEmpty())
            warning(where, QStringLiteral("\"act\" is blank: a menu entry without a visible label"));
    }

    void checkTemplate(const QString &where, const QString &prompt)
    {
        // Fields are enclosed by pairs of '#', so three marks make one field and leave one over.
        if (prompt.count(QLatin1Char('#')) % 2 != 0)
            warning(where, QStringLiteral("\"prompt\" has an odd number of '#': the last one is plain text, not part of a field"));
        for (const MatchPrompt &field : findPromptFields(prompt)) {
            // Puts the marks back, so the finding shows the field as it stands in the prompt.
            const QString written = QLatin1Char('#') + field.text + QLatin1Char('#');
            if (promptFieldLabel(field.text).trimmed().isEmpty())
                warning(where, QStringLiteral("field %1 has no label").arg(written));
            if (field.type == TypeWidgetDialogIntroPage::dropDownLang) {
                const QString preset = promptFieldExample(field.text).trimmed();
                // The preset is compared after trimming but otherwise exactly, so a difference in
                // case is reported.
                if (!promptLanguageValues().contains(preset))
                    warning(where, QStringLiteral("language field %1 presets \"%2\", which is not one of the drop-down's values (%3)")
                                       .arg(written, preset, promptLanguageValues().join(QStringLiteral(", "))));
            }
        }
    }
};

} // namespace

QList<Finding> checkLibraryDocument(const QByteArray &bytes, const std::optional<CipherSettings> &cipher)
{
    Checker checker;
    const QString document = QStringLiteral("document");
    const qsizetype malformed = firstMalformedUtf8(bytes);
    if (malformed >= 0) {
        // The bytes before the fault have passed the scan and can be decoded, which turns the byte
        // offset into a position in the text. The finding gives both.
        const QString before = QString::fromUtf8(bytes.left(malformed));
        checker.error(LibraryFormat::positionInText(before, before.size()) + QStringLiteral(" (byte %1)").arg(malformed),
                      QStringLiteral("the document must be UTF-8 text"));
        return checker.findings;
    }
    QJsonArray elements;
    try {
        // The optional is dereferenced without a test because malformed input has already returned
        // above.
        elements = LibraryFormat::parseDocument(*decodeUtf8Strictly(bytes));
    } catch (const TextError &failure) {
        checker.error(document, failure.text());
        return checker.findings;
    }
    if (elements.isEmpty()) {
        checker.error(document, QStringLiteral("the array must not be empty: element 0 is the header (an object or null)"));
        return checker.findings;
    }
    // A copy that can be cleared when the settings turn out to be unusable.
    std::optional<CipherSettings> usable = cipher;
    if (cipher) {
        try {
            // Enciphers an empty text just to learn whether the key and IV are accepted; the
            // result is dropped. A failure is reported against the configuration, and the header
            // check then skips deciphering, so the document is not blamed for it.
            encipherLibraryKey(QString(), cipher->key, cipher->iv);
        } catch (const TextError &failure) {
            checker.error(QStringLiteral("configuration"), failure.text());
            usable.reset();
        }
    }
    checker.checkHeader(elements.first(), usable);
    if (elements.size() == 1)
        checker.warning(document, QStringLiteral("the library has no items"));
    // With the header alone the loop inside starts past the end and adds nothing.
    checker.checkItems(elements);
    return checker.findings;
}

bool hasErrors(const QList<Finding> &findings)
{
    // Warnings do not count, and an empty list gives false.
    return std::any_of(findings.cbegin(), findings.cend(),
                       [](const Finding &finding) { return finding.severity == Finding::Severity::error; });
}
