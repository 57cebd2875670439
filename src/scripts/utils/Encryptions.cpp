/*
 * Turns text into an encrypted Base64 string and back, and separately quotes text for a command
 * line. encryptString and decryptString both take their key from keyBytes, so a change to its
 * padding would make stored values unreadable. The shell quoting shares nothing with the cipher.
 */
#include "scripts/utils/Encryptions.h"

#include "platform/Crypto.h"
#include "scripts/data/Constants.h"

namespace tesmora {
namespace {

QByteArray keyBytes(const QString& key)
{
    if (key.isEmpty())
        throw platform::CryptoError(QStringLiteral("No key to encrypt with"));
    QString padded = key;
    // The key "abc" becomes "abc#####"; one of 8 or more characters is passed on whole.
    while (padded.size() < 8)
        padded += QChar(Encryptions::KEY_FILLER);
    return padded.toUtf8();
}

} // namespace

QString Encryptions::encryptString(const QString& key, const QString& plain)
{
    return platform::base64Encode(platform::desEcbEncrypt(keyBytes(key), plain.toUtf8()));
}

QString Encryptions::decryptString(const QString& key, const QString& value)
{
    const QByteArray k = keyBytes(key);
    return QString::fromUtf8(platform::desEcbDecrypt(k, platform::base64Decode(value)));
}

QString Encryptions::getEncodedForShell(const QString& text, bool posix)
{
    if (!posix && !Constants::IS_MACOS) {
        QString out;
        out.reserve(text.size() * 2);
        // For example, a&b becomes ^a^&^b.
        for (qsizetype i = 0; i < text.size(); ++i) {
            out += QLatin1Char('^');
            out += text.at(i);
            // A character outside the BMP is two UTF-16 units; the caret goes before both.
            if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                out += text.at(++i);
        }
        return out;
    }
    QString quoted = text;
    // Closes the quotes, adds an escaped quote and reopens them: it's becomes 'it'\''s'.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace tesmora
