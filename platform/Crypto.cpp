/*
 * Wraps mbedtls and the kernel's random source behind functions that take and return Qt types.
 * Failures that are checked become CryptoError, so a caller gets a complete result or an
 * exception. Both DES directions run through setKey and then cryptBlocks on a DesContext local to
 * the call, so no state is shared between calls. Decoding and decrypting check the shape of their
 * input before the library sees it, and base64UrlEncode rewrites the output of base64Encode.
 */
#include "platform/Crypto.h"

#include <mbedtls/base64.h>
#include <mbedtls/des.h>
#include <mbedtls/md5.h>
#include <mbedtls/platform_util.h>
#include <mbedtls/sha256.h>

#include <memory>
#include <cerrno>
#include <sys/random.h>

namespace platform {

namespace {

constexpr int kDesBlock = 8;

const unsigned char* bytesOf(const QByteArray& b)
{
    return reinterpret_cast<const unsigned char*>(b.constData());
}

bool isBase64Letter(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'+' ||
           c == u'/';
}

// Canonical padded form only: mbedtls alone would skip line breaks and silently drop an
// incomplete last group, turning damaged text into shorter bytes.
bool isCanonicalBase64(const QString& text)
{
    // An empty text passes this test and the loops below, so it decodes to no bytes.
    if (text.size() % 4 != 0)
        return false;
    qsizetype letters = text.size();
    // At most two "=" are stripped as padding. "QQ==" leaves 2 letters to check; "Q===" also
    // leaves 2, but the second is "=", which the alphabet test below refuses.
    while (letters > 0 && text.size() - letters < 2 && text.at(letters - 1) == u'=')
        --letters;
    for (qsizetype i = 0; i < letters; ++i)
        if (!isBase64Letter(text.at(i).unicode()))
            return false;
    return true;
}

// Wipes the key schedule when it goes out of scope, whatever path leaves.
class DesContext {
public:
    DesContext() { mbedtls_des_init(&_ctx); }
    ~DesContext() { mbedtls_des_free(&_ctx); }
    // A copy would hold a second key schedule, so each context stays with the scope that made it.
    DesContext(const DesContext&) = delete;
    DesContext& operator=(const DesContext&) = delete;
    mbedtls_des_context* get() { return &_ctx; }

private:
    mbedtls_des_context _ctx;
};

// Encryption and decryption need different schedules, so the flag must match the direction
// cryptBlocks is then used for.
void setKey(DesContext& ctx, const QByteArray& key, bool encrypt)
{
    if (key.size() < kDesBlock)
        throw CryptoError(QStringLiteral("DES key too short: %1 bytes, at least 8 needed").arg(key.size()));
    unsigned char k[MBEDTLS_DES_KEY_SIZE];
    std::copy_n(bytesOf(key), MBEDTLS_DES_KEY_SIZE, k);
    // DES ignores the parity bit of each key byte, so any 8 bytes make a usable key.
    const int rc = encrypt ? mbedtls_des_setkey_enc(ctx.get(), k) : mbedtls_des_setkey_dec(ctx.get(), k);
    // Wiped before rc is looked at, so the key copy is cleared from the stack on the throwing path
    // too.
    mbedtls_platform_zeroize(k, sizeof k);
    if (rc != 0)
        throw CryptoError(QStringLiteral("DES key rejected"));
}

// Works in place, each block independently of the others. The size must be a multiple of 8, or the
// last step would run past the end; both callers ensure it.
void cryptBlocks(DesContext& ctx, QByteArray& data)
{
    // The non-const data() detaches the array, so the caller's plain or cipher bytes sharing this
    // buffer stay unchanged.
    auto* p = reinterpret_cast<unsigned char*>(data.data());
    for (qsizetype at = 0; at < data.size(); at += kDesBlock)
        if (mbedtls_des_crypt_ecb(ctx.get(), p + at, p + at) != 0)
            throw CryptoError(QStringLiteral("DES failed"));
}

} // namespace

QString sha256Hex(const QByteArray& data)
{
    unsigned char digest[32];
    mbedtls_sha256_ret(bytesOf(data), size_t(data.size()), digest, 0);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), sizeof digest).toHex());
}

QString md5Hex(const QByteArray& data)
{
    unsigned char digest[16];
    mbedtls_md5_ret(bytesOf(data), size_t(data.size()), digest);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), sizeof digest).toHex());
}

QString base64Encode(const QByteArray& bytes)
{
    size_t needed = 0;
    // With no buffer this call only reports the size needed, which includes a terminating zero;
    // its error return is expected. Three bytes need 5, of which 4 are written, hence the truncate
    // below.
    mbedtls_base64_encode(nullptr, 0, &needed, bytesOf(bytes), size_t(bytes.size()));
    QByteArray out(qsizetype(needed), Qt::Uninitialized);
    size_t written = 0;
    if (mbedtls_base64_encode(reinterpret_cast<unsigned char*>(out.data()), needed, &written, bytesOf(bytes),
                              size_t(bytes.size())) != 0)
        throw CryptoError(QStringLiteral("Base64 encoding failed"));
    out.truncate(qsizetype(written));
    return QString::fromLatin1(out);
}

QByteArray base64Decode(const QString& text)
{
    if (!isCanonicalBase64(text))
        throw CryptoError(QStringLiteral("Not a Base64 text"));
    const QByteArray ascii = text.toLatin1();
    // Room for the unpadded case. "QQ==" reserves 3 bytes and writes 1, so the array is cut to
    // what was written.
    QByteArray out(ascii.size() / 4 * 3, Qt::Uninitialized);
    size_t written = 0;
    if (mbedtls_base64_decode(reinterpret_cast<unsigned char*>(out.data()), size_t(out.size()), &written,
                              bytesOf(ascii), size_t(ascii.size())) != 0)
        throw CryptoError(QStringLiteral("Not a Base64 text"));
    out.truncate(qsizetype(written));
    return out;
}

QByteArray desEcbEncrypt(const QByteArray& key, const QByteArray& plain)
{
    DesContext ctx;
    setKey(ctx, key, true);
    // Always 1 to 8: 5 plain bytes get three bytes of value 3, and 8 get a whole extra block of
    // value 8, so decryption can always read the padding length from the last byte.
    const int pad = kDesBlock - int(plain.size() % kDesBlock);
    QByteArray data = plain;
    data.append(pad, char(pad));
    cryptBlocks(ctx, data);
    return data;
}

QByteArray desEcbDecrypt(const QByteArray& key, const QByteArray& cipher)
{
    // Refusing empty input also guarantees that data.back() below has a byte to read.
    if (cipher.isEmpty() || cipher.size() % kDesBlock != 0)
        throw CryptoError(QStringLiteral("DES cipher text of %1 bytes is not whole blocks").arg(cipher.size()));
    DesContext ctx;
    setKey(ctx, key, false);
    QByteArray data = cipher;
    cryptBlocks(ctx, data);
    const int pad = uchar(data.back());
    // The range test comes first: it keeps the loop within the last block and rejects a pad of 0,
    // which would otherwise pass with nothing compared.
    bool good = pad >= 1 && pad <= kDesBlock;
    for (int i = 1; good && i <= pad; ++i)
        good = uchar(data.at(data.size() - i)) == pad;
    if (!good)
        throw CryptoError(QStringLiteral("DES padding is wrong: wrong key or damaged data"));
    data.chop(pad);
    return data;
}

QByteArray randomBytes(qsizetype count)
{
    QByteArray out(count, Qt::Uninitialized);
    qsizetype filled = 0;
    // getrandom may deliver fewer bytes than asked, so each round continues after those already
    // filled; a signal that interrupts it just repeats the round.
    while (filled < count) {
        // Blocks only until the kernel's pool is first seeded, early at boot.
        const ssize_t n = ::getrandom(out.data() + filled, size_t(count - filled), 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw CryptoError(QStringLiteral("The system's random source failed"));
        }
        filled += n;
    }
    return out;
}

QByteArray sha256Digest(const QByteArray& data)
{
    QByteArray digest(32, Qt::Uninitialized);
    mbedtls_sha256_ret(bytesOf(data), size_t(data.size()), reinterpret_cast<unsigned char*>(digest.data()), 0);
    return digest;
}

QString base64UrlEncode(const QByteArray& bytes)
{
    QString text = base64Encode(bytes);
    // The byte 0xFF encodes as "/w==", loses its padding here and ends as "_w".
    while (text.endsWith(QLatin1Char('=')))
        text.chop(1);
    for (QChar& c : text) {
        if (c == QLatin1Char('+'))
            c = QLatin1Char('-');
        else if (c == QLatin1Char('/'))
            c = QLatin1Char('_');
    }
    return text;
}

} // namespace platform
