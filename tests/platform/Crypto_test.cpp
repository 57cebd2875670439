#include "platform/Crypto.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <gtest/gtest.h>

using namespace platform;

namespace {

QByteArray utf8(const char* s)
{
    return QByteArray(s);
}

// DES-ECB through the openssl command, an implementation independent of ours. OpenSSL 3
// keeps DES in its legacy provider. Fixed arguments, no shell.
QByteArray openssl(const QByteArray& key8, const QByteArray& input, bool decrypt, bool pad = true)
{
    QStringList args = {QStringLiteral("enc"), QStringLiteral("-des-ecb"), QStringLiteral("-provider"),
                        QStringLiteral("legacy"), QStringLiteral("-provider"), QStringLiteral("default"),
                        QStringLiteral("-K"), QString::fromLatin1(key8.toHex())};
    if (decrypt)
        args << QStringLiteral("-d");
    if (!pad)
        args << QStringLiteral("-nopad");
    QProcess p;
    p.start(QStringLiteral("openssl"), args);
    if (!p.waitForStarted(5000))
        throw std::runtime_error("openssl cannot be started");
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(10000);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error("openssl failed: " + p.readAllStandardError().toStdString());
    return p.readAllStandardOutput();
}

QByteArray randomBytes(int n)
{
    QByteArray b(n, Qt::Uninitialized);
    for (char& c : b)
        c = char(QRandomGenerator::global()->bounded(256));
    return b;
}

} // namespace

TEST(Crypto, DigestsMatchPublishedVectors)
{
    // FIPS 180-2 and RFC 1321 examples; the million "a" spans many blocks.
    const QByteArray million(1'000'000, 'a');
    const struct {
        QByteArray input;
        const char* sha256;
        const char* md5;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
         "900150983cd24fb0d6963f7d28e17f72"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1", "8215ef0796a20bcaaae116d3876c664a"},
        {"message digest", "f7846f55cf23e14eebeab5b4e1550cad5b509e3348fbc4efa3a1413d393cb650",
         "f96b697d7cb7938d525a2f31aaf161d0"},
        {million, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0",
         "7707d6ae4e027c70eea2a935c2296f21"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input.left(20).toStdString());
        EXPECT_EQ(sha256Hex(c.input), QLatin1String(c.sha256));
        EXPECT_EQ(md5Hex(c.input), QLatin1String(c.md5));
    }
    // The thumbnail cache names files by the MD5 of a picture's address.
    EXPECT_EQ(md5Hex(utf8("https://example.org/a.jpg")).size(), 32);
}

TEST(Crypto, Base64MatchesTheStandard)
{
    const struct {
        QByteArray bytes;
        const char* text;
    } rfc4648[] = {{"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
                   {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xfb\xff", "+/8="}};
    for (const auto& c : rfc4648) {
        EXPECT_EQ(base64Encode(c.bytes), QLatin1String(c.text));
        EXPECT_EQ(base64Decode(QLatin1String(c.text)), c.bytes);
    }
    // Every byte value and many lengths, against Qt's own encoder.
    QByteArray all(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    for (const QByteArray& b : {all, randomBytes(1), randomBytes(2), randomBytes(1001)}) {
        EXPECT_EQ(base64Encode(b), QString::fromLatin1(b.toBase64()));
        EXPECT_EQ(base64Decode(base64Encode(b)), b);
    }
}

TEST(Crypto, Base64RejectsWhatIsNotCanonical)
{
    const char* bad[] = {
        "Zg",       // padding missing: would decode to nothing
        "Zg=",      // padding short
        "Zm9vY",    // a dangling character: would be dropped silently
        "Zm 9v",    // blank inside
        "Zm9v\n",   // line break
        "Z===",     // three padding characters
        "=Zg=",     // padding first
        "Zg==Zg==", // padding in the middle
        "Zm9v!A==", // outside the alphabet
        "-_8=",     // the URL-safe alphabet is another format
    };
    for (const char* text : bad)
        EXPECT_THROW(base64Decode(QString::fromLatin1(text)), CryptoError) << text;
    EXPECT_THROW(base64Decode(QStringLiteral("Zm9vYé==")), CryptoError) << "non-ASCII";
}

TEST(Crypto, DesMatchesTheFipsVectorAndOpenssl)
{
    // The worked example of FIPS 46: one block under key 133457799BBCDFF1. A whole block of
    // plain text is followed by a whole block of padding.
    const QByteArray key = QByteArray::fromHex("133457799BBCDFF1");
    const QByteArray cipher = desEcbEncrypt(key, QByteArray::fromHex("0123456789ABCDEF"));
    ASSERT_EQ(cipher.size(), 16);
    EXPECT_EQ(cipher.left(8).toHex(), QByteArray("85e813540f0ab405"));

    const QByteArray keys[] = {
        "12345678",
        "1b2c3d4e-aaaa-bbbb-cccc-0123456789ab", // a machine identifier: only "1b2c3d4e" counts
        utf8("ключ"),                           // eight UTF-8 bytes
    };
    const QByteArray plains[] = {"", "a", "1234567", "12345678", "123456789", "0123456789abcdef",
                                 utf8("Zoë 🎵 naïve"), randomBytes(1000)};
    for (const QByteArray& k : keys) {
        for (const QByteArray& plain : plains) {
            SCOPED_TRACE(k.toStdString() + " / " + std::to_string(plain.size()));
            const QByteArray ours = desEcbEncrypt(k, plain);
            EXPECT_EQ(ours.size(), 8 * (plain.size() / 8 + 1));
            EXPECT_EQ(ours, openssl(k.left(8), plain, false));
            EXPECT_EQ(desEcbDecrypt(k, ours), plain);
            if (&k == &keys[0]) {
                EXPECT_EQ(openssl(k.left(8), ours, true), plain) << "openssl reads what we wrote";
            }
        }
    }
}

TEST(Crypto, DesKeyRules)
{
    EXPECT_THROW(desEcbEncrypt("1234567", "x"), CryptoError);
    EXPECT_THROW(desEcbDecrypt("1234567", QByteArray(8, 'x')), CryptoError);
    EXPECT_THROW(desEcbEncrypt(QByteArray(), "x"), CryptoError);
    // Keys that agree in their first 8 bytes are the same key.
    EXPECT_EQ(desEcbEncrypt("12345678-one", "secret"), desEcbEncrypt("12345678-two", "secret"));
    EXPECT_NE(desEcbEncrypt("abcdefgh", "secret"), desEcbEncrypt("12345678", "secret"));
    // DES ignores the lowest bit of each key byte (parity), so "8" and "9" are the same key.
    EXPECT_EQ(desEcbEncrypt("12345679", "secret"), desEcbEncrypt("12345678", "secret"));
    // No initialisation vector: the same text under the same key gives the same bytes.
    EXPECT_EQ(desEcbEncrypt("12345678", "secret"), desEcbEncrypt("12345678", "secret"));
}

TEST(Crypto, DesDecryptRejectsBadPaddingAndLengths)
{
    const QByteArray key = "machine1";
    // Last blocks built with openssl's raw cipher, so only our padding check can object.
    const struct {
        const char* why;
        QByteArray lastBlock;
    } badPadding[] = {
        {"padding byte 0", QByteArray("ABCDEFG\x00", 8)},
        {"padding byte above 8", "ABCDEFG\x09"},
        {"padding bytes disagree", "ABCDEF\x01\x02"},
        {"padding longer than a block", QByteArray(8, '\x10')},
    };
    for (const auto& c : badPadding) {
        const QByteArray cipher = openssl(key, c.lastBlock, false, false);
        ASSERT_EQ(cipher.size(), 8);
        EXPECT_THROW(desEcbDecrypt(key, cipher), CryptoError) << c.why;
        EXPECT_THROW(desEcbDecrypt(key, desEcbEncrypt(key, "whole block").left(8) + cipher), CryptoError) << c.why;
    }
    EXPECT_EQ(desEcbDecrypt(key, openssl(key, "ABCDEFG\x01", false, false)), QByteArray("ABCDEFG"));

    const QByteArray good = desEcbEncrypt(key, "refresh-token");
    EXPECT_THROW(desEcbDecrypt(key, QByteArray()), CryptoError) << "empty";
    EXPECT_THROW(desEcbDecrypt(key, good.left(good.size() - 1)), CryptoError) << "not whole blocks";

    // Another key never yields the plain text: mostly the padding check fails; when the
    // padding happens to fit, the bytes still differ.
    int rejected = 0;
    for (int i = 0; i < 64; ++i) {
        const QByteArray other = "other-" + QByteArray::number(i).rightJustified(2, '0');
        try {
            EXPECT_NE(desEcbDecrypt(other, good), QByteArray("refresh-token"));
        } catch (const CryptoError&) {
            ++rejected;
        }
    }
    EXPECT_GT(rejected, 48);
}

TEST(Crypto, Sha256DigestAndBase64UrlMakeThePkceChallenge)
{
    // RFC 7636 appendix B: the 32 random octets, their verifier text and its S256 challenge.
    const QByteArray octets = QByteArray::fromHex("7418dfb49799e0254ffa607dd8adbbba16d4254d69d6bff05b5805585384" "8d79");
    const QString verifier = base64UrlEncode(octets);
    EXPECT_EQ(verifier, QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"));
    EXPECT_EQ(base64UrlEncode(sha256Digest(verifier.toLatin1())),
              QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
    EXPECT_EQ(sha256Digest("abc").toHex(), sha256Hex("abc").toLatin1());
}

TEST(Crypto, Base64UrlMatchesQtForEveryLength)
{
    // Every remainder of three, "-" and "_" in place of "+" and "/", never "=".
    QByteArray all(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    for (qsizetype n = 0; n <= 7; ++n)
        EXPECT_EQ(base64UrlEncode(all.right(n)),
                  QString::fromLatin1(all.right(n).toBase64(QByteArray::Base64UrlEncoding |
                                                            QByteArray::OmitTrailingEquals)));
    EXPECT_EQ(base64UrlEncode("\xfb\xff"), QStringLiteral("-_8"));
    EXPECT_EQ(base64UrlEncode(all),
              QString::fromLatin1(all.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)));
}

TEST(Crypto, RandomBytesAreFreshEachTime)
{
    EXPECT_TRUE(randomBytes(0).isEmpty());
    // 64 draws of 16 bytes: a generator that repeats or leaves bytes unset shows at once.
    QSet<QByteArray> seen;
    int zeroBytes = 0;
    for (int i = 0; i < 64; ++i) {
        const QByteArray b = randomBytes(16);
        ASSERT_EQ(b.size(), 16);
        seen.insert(b);
        zeroBytes += int(b.count('\0'));
    }
    EXPECT_EQ(seen.size(), 64);
    EXPECT_LT(zeroBytes, 20) << "about 4 of 1024 bytes are zero by chance";
}
