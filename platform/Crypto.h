#pragma once

#include <QByteArray>
#include <QString>
#include <stdexcept>

namespace platform {

// Input that cannot be decoded or decrypted, or a key that cannot be used. what() says
// which; it never holds the key or the data.
class CryptoError : public std::runtime_error {
public:
    explicit CryptoError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// Digests as 64 and 32 lower-case hexadecimal digits.
QString sha256Hex(const QByteArray& data);
QString md5Hex(const QByteArray& data);

// Base64 of RFC 4648 (alphabet A-Z a-z 0-9 + /) with "=" padding.
QString base64Encode(const QByteArray& bytes);
// The bytes of a padded Base64 text. Anything else (a character outside the alphabet, a
// blank or line break, a length that is not a multiple of four, "=" anywhere but at the
// end) raises CryptoError rather than decoding to something partial.
QByteArray base64Decode(const QString& text);

// DES (FIPS 46-3) in ECB mode with PKCS#7 padding: n plain bytes give 8 * (n / 8 + 1)
// cipher bytes. The key must hold at least 8 bytes; only the first 8 are used. A shorter
// key raises CryptoError. Kept for the token file's format; it is not a strong cipher.
QByteArray desEcbEncrypt(const QByteArray& key, const QByteArray& plain);
// Raises CryptoError for a cipher text that is empty or not a whole number of blocks, and
// for padding that does not check out (a wrong key usually gives such padding); it never
// returns bytes it could not vouch for.
QByteArray desEcbDecrypt(const QByteArray& key, const QByteArray& cipher);

// Bytes from the system's cryptographic random source (getrandom), for nonces and
// one-time secrets. Raises CryptoError when the source fails; never falls back to a
// weaker generator.
QByteArray randomBytes(qsizetype count);

// The 32 bytes of the SHA-256 digest, not their hexadecimal text.
QByteArray sha256Digest(const QByteArray& data);

// Base64 with the URL-safe alphabet ("-" and "_" for "+" and "/") and no "=" padding
// (RFC 4648 section 5), as OAuth's PKCE and state values use it.
QString base64UrlEncode(const QByteArray& bytes);

} // namespace platform
