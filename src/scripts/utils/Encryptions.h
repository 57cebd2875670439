#pragma once

#include <QString>

namespace tesmora {

// The string cipher of the token file: DES in ECB mode with PKCS#7 padding over the
// UTF-8 bytes, written as padded Base64. The key text is the machine identifier; only
// its first 8 bytes count. It keeps the file's format, not a strong secret: the file
// is also readable by its owner only.
class Encryptions {
public:
    Encryptions() = delete;

    // Appended to a key text shorter than 8 characters until it has 8.
    static constexpr char16_t KEY_FILLER = u'#';

    // The Base64 text of the cipher bytes. The same text under the same key always gives
    // the same result. An empty key raises platform::CryptoError: a key made of filler
    // alone would be the same on every machine.
    static QString encryptString(const QString& key, const QString& plain);
    // The plain text; platform::CryptoError for an empty key, a value that is not Base64
    // or whose padding does not check out (usually another key).
    static QString decryptString(const QString& key, const QString& value);

    // Prepares a text for a command line. Unless macOS or the flag: "^" before every
    // character (the Windows shell's escape). Then, or on a POSIX shell: the text in
    // single quotes, each single quote inside written as '\''.
    static QString getEncodedForShell(const QString& text, bool posix = false);
};

} // namespace tesmora
