// The backup manifest: its text byte for byte, and the manifest of a storage folder.
#include "platform/Crypto.h"
#include "platform/FileIO.h"
#include "platform/Json.h"
#include "scripts/drive/ManifestGenerator.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <gtest/gtest.h>

using tesmora::BackupManifest;
using tesmora::ManifestEntry;
using tesmora::ManifestGenerator;

// Checks the manifest from both ends: how it is written as text, and how it is gathered from a
// folder. The first test fills a BackupManifest by hand, so neither disk nor clock affects the
// bytes toJson gives. The second writes real files to a temporary folder and holds generateSync
// and the callback constructor to one expected list.
TEST(ManifestGeneratorText, IsTabIndentedWithEveryControlCharacterEscaped)
{
    BackupManifest manifest;
    // An eighth of a second is exact in binary, so the number prints as .125 with no rounding
    // digits after it.
    manifest.generatedAt = 1765900000.125;
    manifest.files = {
        {QString(64, QLatin1Char('a')), QStringLiteral("C:\\Users\\Ann\\Tesmora\\#data\\saves.json"), 12},
        {QString(64, QLatin1Char('b')), QStringLiteral("/home/ann/say \"hi\"\u0001.txt"), 0},
    };
    // Compared as bytes, so member order counts as much as tabs and escapes. storageFolder is left
    // unset above, and the text has no member for it.
    const QByteArray expected = "{\n"
                                "\t\"app\": \"Tesmora\",\n"
                                "\t\"files\": [\n"
                                "\t\t{\n"
                                "\t\t\t\"sha256\": \"" + QByteArray(64, 'a') + "\",\n"
                                "\t\t\t\"path\": \"C:\\\\Users\\\\Ann\\\\Tesmora\\\\#data\\\\saves.json\",\n"
                                "\t\t\t\"size\": 12\n"
                                "\t\t},\n"
                                "\t\t{\n"
                                "\t\t\t\"sha256\": \"" + QByteArray(64, 'b') + "\",\n"
                                "\t\t\t\"path\": \"/home/ann/say \\\"hi\\\"\\u0001.txt\",\n"
                                "\t\t\t\"size\": 0\n"
                                "\t\t}\n"
                                "\t],\n"
                                "\t\"schema\": 1,\n"
                                "\t\"generatedAt\": 1765900000.125\n"
                                "}";
    EXPECT_EQ(manifest.toJson(), expected);
    // It reads back to the same paths.
    const platform::JsonValue back = platform::parseJson(manifest.toJson());
    EXPECT_EQ(platform::toQString(back["files"][1]["path"]), manifest.files[1].path);

    BackupManifest empty;
    // A whole number of seconds is written as 2, not 2.0, and an empty list stays on one line as
    // [].
    empty.generatedAt = 2;
    EXPECT_EQ(empty.toJson(), "{\n\t\"app\": \"Tesmora\",\n\t\"files\": [],\n\t\"schema\": 1,\n\t\"generatedAt\": 2\n}");
}

TEST(ManifestGeneratorFolder, HashesEveryListedFileInOrder)
{
    const QString root = testing_support::makeTempDir(QStringLiteral("Tesmora"));
    // 3145745 bytes: an odd length is no multiple of a power-of-two piece, so a short last read
    // must reach the digest too.
    const QByteArray big(3 * 1024 * 1024 + 17, 'z'); // more than one read piece
    platform::writeFileAtomic(root + QStringLiteral("/#assets/big.bin"), big);
    platform::writeFileAtomic(root + QStringLiteral("/index.json"), "{}");
    platform::writeFileAtomic(root + QStringLiteral("/#data/saves.json"), "[]");

    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const BackupManifest manifest = ManifestGenerator::generateSync(root);
    // Ordered by path, not by creation: index.json was written second but comes last, since '#'
    // sorts before 'i'. Paths are absolute, under root.
    const std::vector<ManifestEntry> expected = {
        {platform::sha256Hex(big), root + QStringLiteral("/#assets/big.bin"), big.size()},
        {platform::sha256Hex("[]"), root + QStringLiteral("/#data/saves.json"), 2},
        {platform::sha256Hex("{}"), root + QStringLiteral("/index.json"), 2},
    };
    EXPECT_EQ(manifest.files, expected);
    // generatedAt is in seconds and the clock in milliseconds; one millisecond of slack on either
    // side absorbs rounding in the double.
    EXPECT_GE(manifest.generatedAt * 1000, double(before) - 1);
    EXPECT_LE(manifest.generatedAt * 1000, double(QDateTime::currentMSecsSinceEpoch()) + 1);

    // The callback form hands the same files over before construction returns.
    std::optional<BackupManifest> handed;
    ManifestGenerator generator([&](const BackupManifest& m) { handed = m; }, root);
    // ASSERT rather than EXPECT: it ends the test here, before an empty optional would be
    // dereferenced below.
    ASSERT_TRUE(handed);
    EXPECT_EQ(handed->files, expected);

    // An empty folder: an empty list; a missing one: an error, not an empty manifest.
    EXPECT_TRUE(ManifestGenerator::generateSync(testing_support::makeTempDir(QStringLiteral("e"))).files.empty());
    EXPECT_ANY_THROW(ManifestGenerator::generateSync(root + QStringLiteral("/gone")));
}
