// Signs Tolvik update archives for the publisher and makes the key pair the configuration names.
#include "core/text_error.h"
#include "core/update/update_signature.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace {

const char *usage =
    "usage:\n"
    "  tolvik-sign-update generate-key KEY_FILE     write a new Ed25519 private key (mode 0600) and print\n"
    "                                               the publisher identity for updatePublisherIdentity\n"
    "  tolvik-sign-update identity KEY_FILE         print the publisher identity of a private key\n"
    "  tolvik-sign-update sign KEY_FILE ARCHIVE     write the detached signature ARCHIVE.sig\n"
    "  tolvik-sign-update verify IDENTITY ARCHIVE   check ARCHIVE.sig against a publisher identity\n";

// A fault in the arguments themselves, kept apart from other failures so that main can answer it
// with status 2 instead of 1.
struct UsageError : TextError {
    using TextError::TextError;
};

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

// Throws rather than returning empty bytes when the file cannot be opened, so that a missing
// archive is not signed or verified as an empty one.
QByteArray readWhole(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TextError(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    return file.readAll();
}

// A new file only: an existing key or signature is never overwritten by accident.
void writeNew(const QString &path, const QByteArray &data, QFile::Permissions permissions)
{
    QFile file(path);
    // NewOnly makes open() fail if the file exists. The permissions are passed at creation so that
    // a private key does not start out with wider access, and set again because the umask can take
    // bits away from the creation mode. flush() brings out buffered write errors while they can
    // still be reported.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, permissions) || !file.setPermissions(permissions)
        || file.write(data) != data.size() || !file.flush())
        throw TextError(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
}

// Derives the identity from the private key itself; an empty result means that no key could be
// read from the file.
QString identityOf(const QString &keyFile)
{
    const QString identity = UpdateSignature::identityOfPrivateKey(readWhole(keyFile));
    if (identity.isEmpty())
        throw TextError(QStringLiteral("%1 holds no Ed25519 private key in PEM form").arg(keyFile));
    return identity;
}

// A malformed identity is named as such rather than reported as a signature that does not verify.
void checkIdentity(const QString &identity)
{
    // By default Qt skips characters that are not Base64; the abort option turns them into a
    // failure. The length is checked as well, since the Base64 text of 31 bytes decodes without
    // error but is no key.
    const auto decoded = QByteArray::fromBase64Encoding(identity.toLatin1(), QByteArray::Base64Encoding
                                                                                 | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != UpdateSignature::publicKeySize)
        throw UsageError(QStringLiteral("\"%1\" is no publisher identity: it must be the Base64 text of a 32-byte "
                                        "Ed25519 public key").arg(identity));
}

// Expects the arguments without the program name, so each size tested below counts the command
// too. Returns the exit status and leaves failures to main as exceptions.
int run(const QStringList &args)
{
    // value(0) gives an empty string when there are no arguments, which leads to the usage text.
    const QString command = args.value(0);
    if (command == QLatin1String("generate-key") && args.size() == 2) {
        writeNew(args[1], UpdateSignature::generatePrivateKeyPem(), QFile::ReadOwner | QFile::WriteOwner);
        // The identity is computed from the file just written, so it is printed only if the stored
        // key reads back.
        out() << identityOf(args[1]) << Qt::endl;
        return 0;
    }
    if (command == QLatin1String("identity") && args.size() == 2) {
        out() << identityOf(args[1]) << Qt::endl;
        return 0;
    }
    if (command == QLatin1String("sign") && args.size() == 3) {
        // The archive and key are read before the old signature is removed, so an unreadable file
        // leaves that signature in place.
        const QByteArray signature = UpdateSignature::sign(readWhole(args[2]), readWhole(args[1]));
        const QString signaturePath = args[2] + QStringLiteral(".sig");
        // writeNew refuses an existing file, so signing an archive again needs the old signature
        // gone. The result can be ignored: if the file is still there, writeNew throws.
        QFile::remove(signaturePath);
        // Unlike the private key, the signature may be read by everyone.
        writeNew(signaturePath, signature, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        out() << "signed " << QFileInfo(args[2]).fileName() << " for publisher " << identityOf(args[1]) << Qt::endl;
        return 0;
    }
    if (command == QLatin1String("verify") && args.size() == 3) {
        // Done before any file is read, so a malformed identity ends with status 2 even if the
        // archive is missing.
        checkIdentity(args[1]);
        const QByteArray signature = readWhole(args[2] + QStringLiteral(".sig"));
        if (!UpdateSignature::verify(readWhole(args[2]), signature, args[1])) {
            err() << "the signature does not verify" << Qt::endl;
            return 1;
        }
        out() << "the signature verifies" << Qt::endl;
        return 0;
    }
    err() << usage;
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    try {
        return run(app.arguments().mid(1));
    } catch (const UsageError &error) {
        // This handler must stay ahead of the TextError one, which would also catch a UsageError
        // and return 1.
        err() << "tolvik-sign-update: " << error.text() << Qt::endl;
        return 2;
    } catch (const TextError &error) {
        err() << "tolvik-sign-update: " << error.text() << Qt::endl;
        return 1;
    }
}
