#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

// UTF-8 text, or nothing when a byte sequence is malformed (no silent replacement characters).
std::optional<QString> decodeUtf8Strictly(const QByteArray &bytes);
