/*
 * Command-line front end that turns arguments into calls to checkLibraryDocument and
 * sealLibraryDocument, and their results into text and an exit status. main picks the command;
 * check and seal load the cipher settings from the configuration before they touch a document. The
 * findings of check and the success line of seal go to standard output, while refusals and usage
 * errors go to standard error.
 */
#include "document_check.h"
#include "document_seal.h"

#include "config/settings/app_settings.h"
#include "data/helper/strict_utf8.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

// tolvik-library: seals and checks prompt-library documents for a content server of one's own.
namespace {

// The status tells a script whether the document or the call was at fault. A document that cannot
// be read counts as broken; a missing configuration or unusable key file counts as usage.
enum Exit { ok = 0, broken = 1, usage = 2 };

// One stream for the whole process, made on first use, so that all output shares a single buffer
// and stays in order.
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

// Writes one line for each finding, with the document's name first so that lines from several
// documents can be told apart. An empty list prints nothing.
void print(QTextStream &stream, const QString &document, const QList<Finding> &findings)
{
    for (const Finding &finding : findings) {
        const char *severity = finding.severity == Finding::Severity::error ? "error" : "warning";
        stream << document << ": " << finding.where << ": " << severity << ": " << finding.rule << Qt::endl;
    }
}

std::optional<CipherSettings> cipherFrom(const QString &configPath)
{
    // Tested here so that a mistyped path is reported by name before any settings are loaded;
    // isFile() is also false for a directory.
    if (!QFileInfo(configPath).isFile()) {
        err() << "tolvik-library: no configuration file at " << configPath << Qt::endl;
        return std::nullopt;
    }
    const AppSettings settings = AppSettings::load(configPath);
    return CipherSettings{settings.libraryCipherKey, settings.libraryCipherIv};
}

// The key file holds the model API key on one line; a final line break is not part of it.
std::optional<QString> readKeyFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        err() << "tolvik-library: cannot read the key file " << path << ": " << file.errorString() << Qt::endl;
        return std::nullopt;
    }
    const std::optional<QString> text = decodeUtf8Strictly(file.readAll());
    // trimmed() removes whitespace at both ends, so a file holding "abc" and a line break gives
    // "abc". Text that is not valid UTF-8 becomes an empty key here and is refused below.
    const QString key = text ? text->trimmed() : QString();
    // After trimming, a line break or tab can only stand inside the key, so "a", a line break and
    // "b" is refused, while a space inside the key passes. An empty key passes this test as well,
    // which is why isEmpty() is asked separately.
    const bool oneLine = std::none_of(key.cbegin(), key.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
    if (!text || key.isEmpty() || !oneLine) {
        err() << "tolvik-library: the key file " << path << " must hold the model API key as one line of UTF-8 text" << Qt::endl;
        return std::nullopt;
    }
    return key;
}

// Goes through the whole list even after a failure, so that one run reports on each document; a
// single error anywhere makes the status broken.
int check(const QStringList &documents, const QString &configPath)
{
    std::optional<CipherSettings> cipher;
    // Without a configuration path cipher stays empty and the header's key is not deciphered. A
    // path that yields no settings ends the run before the first document is opened.
    if (!configPath.isEmpty() && !(cipher = cipherFrom(configPath)))
        return usage;
    bool anyError = false;
    for (const QString &document : documents) {
        QFile file(document);
        if (!file.open(QIODevice::ReadOnly)) {
            err() << "tolvik-library: cannot read " << document << ": " << file.errorString() << Qt::endl;
            anyError = true;
            continue;
        }
        const QList<Finding> findings = checkLibraryDocument(file.readAll(), cipher);
        print(out(), document, findings);
        anyError = anyError || hasErrors(findings);
        // Warnings alone still count as ok, so this line can follow printed warnings. The remark
        // about deciphering appears only when cipher settings took part in the check.
        if (!hasErrors(findings))
            out() << document << ": ok" << (cipher ? " (the header deciphers)" : "") << Qt::endl;
    }
    return anyError ? broken : ok;
}

int seal(const QString &document, const QString &keyFile, const QString &configPath, const std::optional<QString> &source)
{
    const std::optional<CipherSettings> cipher = cipherFrom(configPath);
    // The key file is read only once the cipher settings are there, so a failure prints one
    // message, from the helper that met it. A set apiKey therefore also means that cipher is set,
    // which the dereference below needs.
    const std::optional<QString> apiKey = cipher ? readKeyFile(keyFile) : std::nullopt;
    if (!apiKey)
        return usage;
    const SealOutcome outcome = sealLibraryDocument(document, *apiKey, source, *cipher);
    if (outcome.sealed) {
        out() << outcome.message << Qt::endl;
        return ok;
    }
    err() << "tolvik-library: " << outcome.message << Qt::endl;
    // The list is empty when the refusal has another cause, such as a file that cannot be written;
    // then only the message appears.
    print(err(), document, outcome.findings);
    return broken;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tolvik-library"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Prepares prompt-library documents for a content server.\n\n"
        "  seal --key-file FILE --config tolvik.conf [--source URL] DOC.json\n"
        "      Enciphers the model API key held in FILE with the configured libraryCipherKey and\n"
        "      libraryCipherIv and writes it into the header of DOC.json, with the private assistant's\n"
        "      source address (--source, or the one the header has). The file is replaced atomically;\n"
        "      a document that breaks a rule is left untouched.\n"
        "  check [--config tolvik.conf] DOC.json...\n"
        "      Checks documents against every rule of the format; with --config, also that the header\n"
        "      deciphers. Exit status 1 when any rule is broken, 2 on a usage error."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("seal or check"));
    parser.addOption({QStringLiteral("key-file"), QStringLiteral("File holding the model API key (seal)."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("config"), QStringLiteral("Tolvik configuration with the cipher key and IV."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("source"), QStringLiteral("Address of the private assistant's source document (seal)."), QStringLiteral("url")});
    // process() would exit with 1 on a missing option value or an unknown option; those are usage errors.
    if (!parser.parse(app.arguments())) {
        err() << "tolvik-library: " << parser.errorText() << Qt::endl << parser.helpText();
        return usage;
    }
    // parse() does not act on --help itself, unlike process(). showHelp() prints to standard
    // output and ends the process with status 0, so nothing below runs.
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp();

    QStringList arguments = parser.positionalArguments();
    // takeFirst() removes the command, leaving only document paths in arguments.
    const QString command = arguments.isEmpty() ? QString() : arguments.takeFirst();
    if (command == QLatin1String("check") && !arguments.isEmpty())
        return check(arguments, parser.value(QStringLiteral("config")));
    // seal takes exactly one document and needs both options; if one is lacking, control falls
    // through to the help text and the usage status.
    if (command == QLatin1String("seal") && arguments.size() == 1 && parser.isSet(QStringLiteral("key-file"))
        && parser.isSet(QStringLiteral("config"))) {
        // value() gives an empty string for an absent option, so isSet() decides. Without --source
        // the address already in the header is kept.
        const std::optional<QString> source = parser.isSet(QStringLiteral("source"))
            ? std::optional<QString>(parser.value(QStringLiteral("source"))) : std::nullopt;
        return seal(arguments.first(), parser.value(QStringLiteral("key-file")), parser.value(QStringLiteral("config")), source);
    }
    err() << parser.helpText();
    return usage;
}
