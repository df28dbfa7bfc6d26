/*
 * Enciphers and deciphers the library key with one shared routine, runCipher, whose flag picks the
 * direction. Deciphering goes from Base64 to bytes, through the cipher, then through two checks on
 * the result: strict UTF-8 and no control characters. Enciphering applies the control character
 * check first, so it refuses a key that deciphering would later reject.
 */
#include "library_cipher.h"

#include "core/text_error.h"
#include "data/helper/header_safe.h"
#include "data/helper/strict_utf8.h"

#include <openssl/evp.h>

#include <memory>

namespace {

constexpr int keyLength = 32;
constexpr int ivLength = 16;

// Returns the secret's bytes after checking length and alphabet. Length alone is not enough: 16
// two-byte letters also make 32 bytes. The message gives the name and the length, not the value.
QByteArray checkedSecret(const QString &value, const char *name, int length)
{
    const QByteArray bytes = value.toUtf8();
    bool ascii = true;
    for (const char c : bytes)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (bytes.size() != length || !ascii)
        throw TextError(QStringLiteral("%1 must be exactly %2 ASCII characters (it has %3 characters)")
                            .arg(QLatin1String(name)).arg(length).arg(value.size()));
    return bytes;
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

QByteArray runCipher(const QByteArray &input, const QString &cipherKey, const QString &cipherIv, bool encrypt)
{
    const QByteArray key = checkedSecret(cipherKey, "libraryCipherKey", keyLength);
    const QByteArray iv = checkedSecret(cipherIv, "libraryCipherIv", ivLength);
    // The unique_ptr frees the context on every path, including the throws below.
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!context
        || EVP_CipherInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                             reinterpret_cast<const unsigned char *>(iv.constData()), encrypt ? 1 : 0) != 1)
        throw TextError(QStringLiteral("the AES-256-CBC cipher could not be set up"));
    // Padding adds at most one 16-byte block, so two spare blocks cover both directions. The bytes
    // start uninitialized and only the part written is returned.
    QByteArray output(input.size() + 2 * ivLength, Qt::Uninitialized);
    int written = 0;
    int finalWritten = 0;
    auto *out = reinterpret_cast<unsigned char *>(output.data());
    if (EVP_CipherUpdate(context.get(), out, &written, reinterpret_cast<const unsigned char *>(input.constData()),
                         static_cast<int>(input.size())) != 1)
        throw TextError(QStringLiteral("the cipher text could not be deciphered"));
    // The last block is handled here, and when deciphering this is where the padding is checked.
    // The input length is examined only after a failure, to tell a cut-off text from a wrong key.
    if (EVP_CipherFinal_ex(context.get(), out + written, &finalWritten) != 1) {
        if (input.size() % ivLength != 0 || input.isEmpty())
            throw TextError(QStringLiteral("the cipher text is %1 bytes long, not a whole number of 16-byte blocks")
                                .arg(input.size()));
        throw TextError(QStringLiteral("the cipher text has bad padding (wrong key or IV?)"));
    }
    // A 20-byte key enciphers to 32 bytes. Deciphering those gives 16 from the update and 4 from
    // the final call, so the buffer is cut back to 20.
    output.truncate(written + finalWritten);
    return output;
}

// Decoding stops at the first character outside the Base64 alphabet, so a damaged text is reported
// as such and does not reach the cipher as shortened input.
QByteArray decipheredBytes(const QString &base64, const QString &cipherKey, const QString &cipherIv)
{
    auto decoded = QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::Base64Encoding
                                                                         | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw TextError(QStringLiteral("the cipher text is not standard Base64"));
    return runCipher(*decoded, cipherKey, cipherIv, false);
}

} // namespace

QString decipherLibraryKey(const QString &base64, const QString &cipherKey, const QString &cipherIv)
{
    // A wrong key or IV can still pass the padding check; what it yields is then rarely clean text.
    const std::optional<QString> text = decodeUtf8Strictly(decipheredBytes(base64, cipherKey, cipherIv));
    if (!text)
        throw TextError(QStringLiteral("the key deciphers to bytes that are not UTF-8 text (wrong key or IV?)"));
    if (!isHeaderSafe(*text))
        throw TextError(QStringLiteral("the key deciphers to text with control characters (wrong key or IV?)"));
    return *text;
}

QString encipherLibraryKey(const QString &plain, const QString &cipherKey, const QString &cipherIv)
{
    if (!isHeaderSafe(plain))
        throw TextError(QStringLiteral("the key must be text without control characters"));
    return QString::fromLatin1(runCipher(plain.toUtf8(), cipherKey, cipherIv, true).toBase64());
}
