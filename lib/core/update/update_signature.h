#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Detached Ed25519 signatures of update archives. The publisher's identity is the Base64 text of its
// 32-byte raw public key; a signature is the 64 raw bytes Ed25519 gives.
namespace UpdateSignature {

inline constexpr qsizetype publicKeySize = 32;
inline constexpr qsizetype signatureSize = 64;

// True when the identity names an Ed25519 public key.
bool isUsableIdentity(const QString &publisherIdentity);
// True only when `signature` is a valid signature of all of `data` by the key in `publisherIdentity`.
bool verify(QByteArrayView data, QByteArrayView signature, const QString &publisherIdentity);
// The same over a file's contents, read in one piece (Ed25519 verifies in one shot only).
bool verifyFile(const QString &path, QByteArrayView signature, const QString &publisherIdentity);

// For the publisher's tools and the tests: a new private key (PKCS#8 PEM), its identity, signing.
QByteArray generatePrivateKeyPem();
// Empty when the PEM is no Ed25519 private key.
QString identityOfPrivateKey(const QByteArray &privateKeyPem);
// Throws TextError when the key is unusable.
QByteArray sign(QByteArrayView data, const QByteArray &privateKeyPem);

} // namespace UpdateSignature
