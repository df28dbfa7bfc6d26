#pragma once
#include <QByteArray>
#include <QString>

// The cipher of a library header's "key": AES-256-CBC with PKCS#7 padding, the cipher text written as
// standard Base64. The key is 32 ASCII characters and the IV 16, both taken as their bytes.
// Every function throws TextError with a reason that never includes the key, the IV or the plain text.

// The deciphered key: UTF-8 text without control characters, as it goes into request headers.
QString decipherLibraryKey(const QString &base64, const QString &cipherKey, const QString &cipherIv);
// The Base64 cipher text of a key, as the header carries it.
QString encipherLibraryKey(const QString &plain, const QString &cipherKey, const QString &cipherIv);
