#include "scripts/utils/Encryptions.h"

#include "platform/Crypto.h"

#include <QProcess>
#include <gtest/gtest.h>

using tesmora::Encryptions;

namespace {

// DES-ECB with PKCS#7 through the openssl command (its legacy provider), an
// implementation independent of ours; fixed arguments, no shell.
QByteArray opensslEncrypt(const QByteArray& key8, const QByteArray& plain)
{
    QProcess p;
    p.start(QStringLiteral("openssl"), {QStringLiteral("enc"), QStringLiteral("-des-ecb"), QStringLiteral("-provider"),
                                        QStringLiteral("legacy"), QStringLiteral("-provider"),
                                        QStringLiteral("default"), QStringLiteral("-K"),
                                        QString::fromLatin1(key8.toHex())});
    p.waitForStarted(5000);
    p.write(plain);
    p.closeWriteChannel();
    p.waitForFinished(10000);
    return p.readAllStandardOutput();
}

const QString kMachine = QStringLiteral("0f3c9a17d2e84b6c9a51e0b7c3d2f4a8");

} // namespace

TEST(Encryptions, CipherTextLengthsFollowTheBlocks)
{
    // 0-7 UTF-8 bytes fill one block (12 Base64 characters), 8-15 two (24).
    const struct {
        QString plain;
        int characters;
    } cases[] = {
        {QString(), 12},          {QStringLiteral("a"), 12},        {QStringLiteral("1234567"), 12},
        {QStringLiteral("12345678"), 24}, {QStringLiteral("123456789012345"), 24},
        {QStringLiteral("ëëëë"), 24}, // four letters, eight bytes
    };
    for (const auto& c : cases) {
        const QString value = Encryptions::encryptString(kMachine, c.plain);
        EXPECT_EQ(value.size(), c.characters) << c.plain.toStdString();
        EXPECT_EQ(value, Encryptions::encryptString(kMachine, c.plain)) << "no salt, no IV";
        EXPECT_EQ(Encryptions::decryptString(kMachine, value), c.plain);
    }
}

TEST(Encryptions, MatchesAnIndependentDesAndReadsBackNonAscii)
{
    const QString name = QStringLiteral("Zoë Šarić 🎵");
    const QString value = Encryptions::encryptString(kMachine, name);
    // Only the identifier's first 8 characters make the key.
    EXPECT_EQ(value, QString::fromLatin1(opensslEncrypt("0f3c9a17", name.toUtf8()).toBase64()));
    EXPECT_EQ(Encryptions::decryptString(kMachine, value), name);
    // A known value, so a change of the format shows even if both sides changed alike.
    EXPECT_EQ(Encryptions::encryptString(QStringLiteral("12345678"), QStringLiteral("refresh")),
              QString::fromLatin1(opensslEncrypt("12345678", "refresh").toBase64()));
}

TEST(Encryptions, KeyRules)
{
    const QString plain = QStringLiteral("1//0gRefreshToken");
    // Identifiers that agree in their first 8 characters are the same key.
    EXPECT_EQ(Encryptions::encryptString(QStringLiteral("0f3c9a17-one"), plain),
              Encryptions::encryptString(QStringLiteral("0f3c9a17-two"), plain));
    // A short key is filled up with the one filler character.
    const QString filled = QStringLiteral("abc") + QString(5, QChar(Encryptions::KEY_FILLER));
    EXPECT_EQ(Encryptions::encryptString(QStringLiteral("abc"), plain), Encryptions::encryptString(filled, plain));
    EXPECT_EQ(Encryptions::encryptString(QStringLiteral("abc"), plain),
              QString::fromLatin1(opensslEncrypt(filled.toUtf8(), plain.toUtf8()).toBase64()));
    // No key is no key: a filler-only key would be the same on every machine.
    EXPECT_THROW(Encryptions::encryptString(QString(), plain), platform::CryptoError);
    EXPECT_THROW(Encryptions::decryptString(QString(), QStringLiteral("AAAAAAAAAAA=")), platform::CryptoError);
}

TEST(Encryptions, DecryptRefusesWhatItCannotVouchFor)
{
    const QString value = Encryptions::encryptString(kMachine, QStringLiteral("1//0gRefreshToken"));
    const struct {
        const char* why;
        QString key;
        QString value;
    } cases[] = {
        {"not Base64", kMachine, QStringLiteral("not base64!")},
        {"not whole blocks", kMachine, QStringLiteral("AAAA")},
        {"empty", kMachine, QString()},
        {"another machine's key", QStringLiteral("99999999aaaa"), value},
    };
    for (const auto& c : cases)
        EXPECT_THROW(Encryptions::decryptString(c.key, c.value), platform::CryptoError) << c.why;
}

TEST(Encryptions, EncodedForShell)
{
    const struct {
        QString text;
        bool posix;
        QString expected;
    } cases[] = {
        {QStringLiteral("a&b"), false, QStringLiteral("^a^&^b")},
        {QString(), false, QString()},
        {QStringLiteral("é🎵"), false, QStringLiteral("^é^🎵")}, // a character outside the BMP keeps its pair
        {QStringLiteral("a b"), true, QStringLiteral("'a b'")},
        {QStringLiteral("it's $HOME"), true, QStringLiteral("'it'\\''s $HOME'")},
        {QString(), true, QStringLiteral("''")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Encryptions::getEncodedForShell(c.text, c.posix), c.expected) << c.text.toStdString();
}
