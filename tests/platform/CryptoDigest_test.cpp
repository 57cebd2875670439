// SHA-256 fed in pieces gives the digest of the whole, whatever the cuts.
#include "platform/Crypto.h"
#include "platform/CryptoDigest.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(Sha256, PiecesGiveTheDigestOfTheWhole)
{
    // 200000 bytes are exactly 3125 blocks of 64, so the cuts of 63 and 65 drift across the block
    // borders and end in a short piece.
    QByteArray whole(200000, Qt::Uninitialized);
    for (qsizetype i = 0; i < whole.size(); ++i)
        whole[i] = char((i * 131) % 251);
    struct Case {
        qsizetype piece;
        const char* why;
    };
    const Case cases[] = {
        {1, "byte by byte"},
        {63, "just under a block"},
        {64, "whole blocks"},
        {65, "a block and one byte"},
        {65536, "large pieces and a short last one"},
        {whole.size(), "all at once"},
    };
    const QString expected = sha256Hex(whole);
    for (const Case& c : cases) {
        Sha256 hash;
        // The last piece is cut to what is left: with 65536, three full pieces cover 196608 bytes
        // and the fourth has 3392.
        for (qsizetype at = 0; at < whole.size(); at += c.piece)
            hash.update(whole.constData() + at, std::min(c.piece, whole.size() - at));
        EXPECT_EQ(hash.finalHex(), expected) << c.why;
    }
}

TEST(Sha256, MatchesPublishedVectorsAndStartsOverAfterTheDigest)
{
    Sha256 hash;
    // Nothing has been fed yet, so this is the digest of empty input.
    EXPECT_EQ(hash.finalHex(), QLatin1String("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    hash.update(QByteArray("ab"));
    hash.update(QByteArray("c"));
    EXPECT_EQ(hash.finalHex(), QLatin1String("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    // The same object is used again without a reset, since taking the digest already started it
    // over.
    hash.update(QByteArray("abc"));
    EXPECT_EQ(hash.finalBytes().toHex(), QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"))
        << "the earlier digest left nothing behind";
}
