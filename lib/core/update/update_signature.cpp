/*
 * Signs and verifies data with Ed25519 through OpenSSL. A publisher's identity is the Base64 text
 * of the raw public key: identityOfPrivateKey() writes it and publicKeyOf() reads it back. Checks
 * answer false on any failure, whether a bad key, an unreadable file or a wrong signature, while
 * generating a key and signing throw TextError. Smart pointers own the OpenSSL objects, so early
 * returns release them.
 */
#include "update_signature.h"

#include "core/text_error.h"

#include <QFile>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace {

struct KeyFree {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
    void operator()(EVP_MD_CTX *ctx) const { EVP_MD_CTX_free(ctx); }
};
struct BioFree {
    void operator()(BIO *bio) const { BIO_free(bio); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Context = std::unique_ptr<EVP_MD_CTX, ContextFree>;
using Bio = std::unique_ptr<BIO, BioFree>;

const auto *bytes(QByteArrayView view)
{
    return reinterpret_cast<const unsigned char *>(view.data());
}

Key publicKeyOf(const QString &identity)
{
    // Surrounding whitespace is allowed, but a stray character inside makes the decoding fail
    // instead of being skipped.
    const auto decoded = QByteArray::fromBase64Encoding(identity.trimmed().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != UpdateSignature::publicKeySize)
        return nullptr;
    return Key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytes(decoded.decoded), decoded.decoded.size()));
}

Key privateKeyOf(const QByteArray &pem)
{
    // The BIO reads the caller's bytes in place without copying, so pem must outlive it, as it
    // does here.
    Bio bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    if (!bio)
        return nullptr;
    Key key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    // A PEM file can hold other kinds of key, such as RSA; those parse but are refused.
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
        return nullptr;
    return key;
}

} // namespace

namespace UpdateSignature {

bool isUsableIdentity(const QString &publisherIdentity)
{
    return publicKeyOf(publisherIdentity) != nullptr;
}

bool verify(QByteArrayView data, QByteArrayView signature, const QString &publisherIdentity)
{
    if (signature.size() != signatureSize)
        return false;
    Key key = publicKeyOf(publisherIdentity);
    Context ctx(EVP_MD_CTX_new());
    // No digest is named because Ed25519 does its own hashing; OpenSSL refuses one here.
    if (!key || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // The result can be 0 or negative on failure, so only an exact 1 counts as verified.
    return EVP_DigestVerify(ctx.get(), bytes(signature), size_t(signature.size()), bytes(data), size_t(data.size())) == 1;
}

bool verifyFile(const QString &path, QByteArrayView signature, const QString &publisherIdentity)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // An empty file cannot be mapped, so it is checked as empty data.
    if (file.size() == 0)
        return verify(QByteArrayView(), signature, publisherIdentity);
    // This verification takes the data in one piece. Mapping provides that without reading a large
    // archive into a buffer first.
    const uchar *mapped = file.map(0, file.size());
    if (!mapped)
        return false;
    const bool ok = verify(QByteArrayView(mapped, file.size()), signature, publisherIdentity);
    // The view passed to verify() points into the mapping, so this must come after it.
    file.unmap(const_cast<uchar *>(mapped));
    return ok;
}

QByteArray generatePrivateKeyPem()
{
    Key key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
    Bio bio(BIO_new(BIO_s_mem()));
    // No cipher or passphrase is given: the PEM text holds the key unencrypted.
    if (!key || !bio || PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        throw TextError(QStringLiteral("cannot generate an Ed25519 key"));
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    // Copies the bytes, because the buffer belongs to the BIO and goes away with it.
    return QByteArray(data, size);
}

QString identityOfPrivateKey(const QByteArray &privateKeyPem)
{
    Key key = privateKeyOf(privateKeyPem);
    // An unusable key gives an empty string, not an exception.
    if (!key)
        return {};
    QByteArray raw(publicKeySize, Qt::Uninitialized);
    // Goes in as the room available and comes back as the bytes written; any other count than the
    // key size is a failure.
    size_t size = size_t(raw.size());
    if (EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char *>(raw.data()), &size) != 1
        || size != size_t(publicKeySize))
        return {};
    return QString::fromLatin1(raw.toBase64());
}

QByteArray sign(QByteArrayView data, const QByteArray &privateKeyPem)
{
    Key key = privateKeyOf(privateKeyPem);
    if (!key)
        throw TextError(QStringLiteral("the key is no Ed25519 private key in PEM form"));
    Context ctx(EVP_MD_CTX_new());
    QByteArray signature(signatureSize, Qt::Uninitialized);
    // In and out as well: OpenSSL replaces the room available with the signature's real length,
    // checked below.
    size_t size = size_t(signature.size());
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1
        || EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(signature.data()), &size, bytes(data),
                          size_t(data.size())) != 1
        || size != size_t(signatureSize))
        throw TextError(QStringLiteral("signing failed"));
    return signature;
}

} // namespace UpdateSignature
