/*
 * Checks the number and version texts, the shrinking of pictures, and the making and removing of
 * the thumbnail cache. The text and size checks run through tables whose rows carry the reason
 * printed on failure. The folder checks work on real directories and call the code twice or plant
 * files and links between calls, so the order of steps inside a test matters. Where messages
 * count, a test clears the shared list, installs the sink, acts, and removes the sink before
 * judging.
 */
#include "scripts/utils/AppUtils.h"

#include "kit/bitmap/BitmapData.h"
#include "platform/Storage.h"
#include "platform/Trace.h"
#include "scripts/data/Constants.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using tesmora::AppUtils;

TEST(AppUtils, FormatToTwoDecimals)
{
    struct Case {
        double value;
        const char* text;
        const char* why;
    };
    // The rows on a half depend on what a double really holds: 1.005 is about 1.00499999999999989
    // and goes down to 1.00, while 0.005 is a hair above the half and goes up to 0.01. Plain
    // printf-style formatting would give -0.00 for -0.001, so the sign has to be dropped
    // separately.
    const Case cases[] = {
        {12, "12.00", "a whole number gets both decimals"},
        {12.5, "12.50", "one decimal is padded"},
        {12.34, "12.34", "two decimals stay"},
        {19.999, "20.00", "rounding carries into the whole part"},
        {0.005, "0.01", "a half goes upwards"},
        {1.005, "1.00", "1.005 is stored just below the half"},
        {-1.234, "-1.23", "negative values round to the nearest hundredth"},
        {-1.235, "-1.24", "-1.235 is stored just beyond the half"},
        {-0.001, "0.00", "a tiny negative rounds to zero without a sign"},
        {0, "0.00", "zero"},
        {1234567.891, "1234567.89", "large prices keep their digits"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppUtils::formatToTwoDecimals(c.value), QLatin1String(c.text)) << c.why << " (" << c.value << ")";
}

TEST(AppUtils, FormatToTwoDecimalsOfNonNumbersIsEmpty)
{
    // Qt treats a null and an empty string as equal, so these lines ask for emptiness and accept
    // either.
    EXPECT_EQ(AppUtils::formatToTwoDecimals(std::numeric_limits<double>::quiet_NaN()), QString());
    EXPECT_EQ(AppUtils::formatToTwoDecimals(std::numeric_limits<double>::infinity()), QString());
    EXPECT_EQ(AppUtils::formatToTwoDecimals(-std::numeric_limits<double>::infinity()), QString());
}

TEST(AppUtils, IsNewerVersion)
{
    struct Case {
        const char* running;
        const char* offered;
        bool newer;
        const char* why;
    };
    // Parts are compared from left to right and the first difference decides. A part without a
    // number equals another such part, but against a real number it is neither equal nor older. So
    // 1.2 against 1.2.1 passes 1 and 2 as equal and then finds no answer, giving false, while
    // 1.2.1 against 1.3 is settled by 2 < 3 before the third part is reached.
    const Case cases[] = {
        {"1.2.3", "1.2.4", true, "a higher patch"},
        {"1.2.3", "1.3.0", true, "a higher minor"},
        {"1.2.3", "2.0.0", true, "a higher major"},
        {"1.2.3", "1.2.3", false, "the same version"},
        {"1.2.3", "1.2.2", false, "an older patch"},
        {"1.9.9", "1.10.0", true, "numbers, not texts: 10 > 9"},
        {"0.0.3", "0.0.10", true, "numbers, not texts: 10 > 3"},
        {"2.0.0", "1.9.9", false, "an older major outweighs newer minor and patch"},
        {"1.3.0", "1.2.9", false, "an older minor outweighs a newer patch"},
        {"1.2", "1.2.1", false, "the running patch is missing: no comparison holds"},
        {"1.2.1", "1.3", true, "the minor decides before the missing patch matters"},
        {"1.2", "1.2", false, "both patches missing count as equal, but not as older"},
        {"1.x.0", "1.y.1", true, "two minors without value are equal; the patch decides"},
        {"1.x.0", "1.2.0", false, "one minor without value is neither equal nor older"},
        {"3rc1.0.0", "4.0.0", true, "text after the number is ignored"},
        {" 1.0.0", "2.0.0", true, "leading white space is skipped"},
        {"0x1.0.0", "2.0.0", true, "hexadecimal after 0x"},
        {"0xA.0.0", "9.0.0", false, "0xA is ten"},
        {"-1.0.0", "0.0.0", true, "a sign is read"},
        {"1.2.3.9", "1.2.3.10", false, "parts after the third are ignored"},
        {"", "1.0.0", false, "an empty running version compares with nothing"},
        {"1.0.0", "", false, "an empty offered version compares with nothing"},
        {"99999999999999999999.0.0", "1.0.0", false, "huge numbers do not overflow"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppUtils::isNewerVersion(QString::fromLatin1(c.running), QString::fromLatin1(c.offered)), c.newer)
            << c.running << " -> " << c.offered << ": " << c.why;
}

// No number and the number zero are different results: text without leading digits gives nullopt,
// while 0x gives 0.
TEST(AppUtils, LeadingIntegerReadsWhatBeginsTheText)
{
    struct Case {
        const char* text;
        bool hex;
        std::optional<long long> value;
        const char* why;
    };
    // With the flag on, 0x1F is 1 * 16 + 15 = 31; with it off, reading stops at the x and leaves
    // 0. The last row exceeds 64 bits and has to come out as 2^53 = 9007199254740992, not as a
    // wrapped value.
    const Case cases[] = {
        {"2000", true, 2000, "plain digits"},
        {"  -12ab", true, -12, "white space, a sign, and whatever follows ignored"},
        {"+7", false, 7, "a plus sign"},
        {"0x1F", true, 31, "hexadecimal after 0x"},
        {"0x1F", false, 0, "decimal only: the 0 before the x"},
        {"0x", true, 0, "0x without a hex digit reads the 0"},
        {"abc", true, std::nullopt, "no digit first"},
        {"", true, std::nullopt, "empty"},
        {"- 3", true, std::nullopt, "a sign must touch the digits"},
        {"99999999999999999999", false, 1LL << 53, "saturates instead of overflowing"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppUtils::leadingInteger(QString::fromLatin1(c.text), c.hex), c.value) << c.text << ": " << c.why;
}

namespace {

// A picture of one colour, encoded in memory. The callers care about its size and format, not its
// content.
QByteArray pictureBytes(int width, int height, bool png = false)
{
    kit::BitmapData picture(width, height, false, 0xFF3366CC);
    return png ? picture.encodePng() : picture.encodeJpeg(95);
}

// Shared by the tests below and never emptied by the sink itself, so each user clears it first.
QStringList traced;

void collectTrace(const QString& line)
{
    traced << line;
}

} // namespace

TEST(AppUtils, ResizedImageByBytesLimitsTheHeight)
{
    struct Case {
        int width;
        int height;
        bool png;
        int expectedWidth;
        int expectedHeight;
        const char* why;
    };
    // The factor is limit / height, used only when the height exceeds the limit. 1200 x 900 gives
    // 600 / 900, so the width becomes 800. 3 x 5000 gives a width of 3 * 600 / 5000 = 0.36, which
    // would round to 0 and is raised to 1.
    const Case cases[] = {
        {1200, 900, false, 800, 600, "taller than the limit: shrunk in proportion"},
        {400, 500, false, 400, 500, "within the limit: the size stays"},
        {400, 600, true, 400, 600, "exactly at the limit stays; a PNG becomes a JPEG"},
        {2000, 300, false, 2000, 300, "only the height is limited"},
        {1001, 1200, false, 501, 600, "the width is rounded to the nearest pixel (500.5 -> 501)"},
        {3, 5000, false, 1, 600, "a very thin picture keeps at least one pixel of width"},
    };
    for (const Case& c : cases) {
        const auto jpeg = AppUtils::resizedImageByBytes(pictureBytes(c.width, c.height, c.png), 600);
        ASSERT_TRUE(jpeg) << c.why;
        // FF D8 FF opens a JPEG stream, so this also shows that the PNG row was encoded anew and
        // not passed through.
        EXPECT_TRUE(jpeg->startsWith("\xFF\xD8\xFF")) << "JPEG bytes: " << c.why;
        // Decoding the result measures the size in the encoded picture itself.
        const kit::BitmapData back = kit::BitmapData::fromBytes(*jpeg);
        EXPECT_EQ(back.width(), c.expectedWidth) << c.why;
        EXPECT_EQ(back.height(), c.expectedHeight) << c.why;
    }
}

TEST(AppUtils, ResizedImageByBytesKeepsThePicture)
{
    // Left half red, right half blue: after shrinking, each half keeps its colour.
    kit::BitmapData picture(1200, 900, false, 0xFFFF0000);
    kit::BitmapData blue(600, 900, false, 0xFF0000FF);
    // The blue half starts at x = 600, the middle of the 1200 pixel width.
    picture.copyPixels(blue, blue.rect(), {600, 0});
    const auto jpeg = AppUtils::resizedImageByBytes(picture.encodePng(), 600);
    ASSERT_TRUE(jpeg);
    const kit::BitmapData back = kit::BitmapData::fromBytes(*jpeg);
    // At 800 x 600 the seam lies at x = 400. The samples at 200 and 600 are the middle of each
    // half, far from pixels where scaling or JPEG blocks mix the colours.
    const quint32 left = back.getPixel32(200, 300);
    const quint32 right = back.getPixel32(600, 300);
    // Pixels are 0xAARRGGBB, so shifting by 16 gives red and the lowest byte is blue. JPEG loses
    // some precision, which is why the checks use the bounds 200 and 60 and not 255 and 0.
    EXPECT_GT((left >> 16) & 0xFF, 200u) << "red on the left";
    EXPECT_LT(left & 0xFF, 60u);
    EXPECT_GT(right & 0xFF, 200u) << "blue on the right";
    EXPECT_LT((right >> 16) & 0xFF, 60u);
}

TEST(AppUtils, ResizedImageByBytesOfGarbageIsNothing)
{
    traced.clear();
    platform::setTraceSink(collectTrace);
    EXPECT_FALSE(AppUtils::resizedImageByBytes(QByteArray("not a picture at all"), 600));
    EXPECT_FALSE(AppUtils::resizedImageByBytes(QByteArray(), 600));
    // The first 50 bytes still begin like a JPEG, so looking at the signature alone would not
    // catch this input.
    EXPECT_FALSE(AppUtils::resizedImageByBytes(pictureBytes(40, 30).left(50), 600)) << "a cut-off JPEG";
    // The sink is removed before the ASSERT below, which leaves the test at once when it fails.
    platform::setTraceSink(nullptr);
    ASSERT_FALSE(traced.isEmpty());
    EXPECT_TRUE(traced.front().contains(QStringLiteral("Error resizing/saving image: "))) << traced.front().toStdString();
}

namespace {

// Makes the missing parent folders too. The file is closed when the function ends, so the bytes
// are in place for the caller's next step. A failed ASSERT leaves only this helper, not the test
// calling it.
void writeFile(const QString& path, const QByteArray& bytes = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Hidden and system entries are asked for as well, since a plain listing would pass over dot files
// and broken links and report a folder as empty too early.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

TEST(AppUtils, CreateAppDirectoriesTwiceGivesTheSameFoldersAndAnEmptyCache)
{
    // Folder names are appended to this path with no slash between, so the checks rely on it
    // ending in one.
    const QString storage = platform::storageDirectory();
    const QString cache = tesmora::Constants::getSearchThumbCachePath();
    // What follows writes into the cache and has it emptied, so the test stops here if the path is
    // not where it expects.
    ASSERT_TRUE(cache.startsWith(platform::userCacheDirectory())) << "the test main sets no TEMP or TMP";

    AppUtils::createAppDirectories();
    for (const char* sub : {"#data", "#assets/covers", "#assets/thumb"})
        EXPECT_TRUE(QFileInfo(storage + QLatin1String(sub)).isDir()) << sub;
    EXPECT_TRUE(QFileInfo(cache).isDir());

    // The files are planted between two calls to tell apart what a later start wipes and what it
    // keeps. The nested one shows that subfolders are emptied too.
    writeFile(cache + QStringLiteral("/0123abcd.jpg"));
    writeFile(cache + QStringLiteral("/nested/x.jpg"));
    writeFile(storage + QStringLiteral("#data/saves.json"), "[]");
    writeFile(storage + QStringLiteral("#assets/covers/c.jpg"));
    writeFile(storage + QStringLiteral("#assets/search_thumb/old.jpg"));

    AppUtils::createAppDirectories();
    EXPECT_TRUE(QFileInfo(cache).isDir());
    EXPECT_TRUE(entries(cache).isEmpty()) << "the cache starts empty at every start";
    EXPECT_FALSE(QFileInfo::exists(storage + QStringLiteral("#assets/search_thumb"))) << "the former cache goes";
    EXPECT_TRUE(QFileInfo::exists(storage + QStringLiteral("#data/saves.json"))) << "the collection stays";
    EXPECT_TRUE(QFileInfo::exists(storage + QStringLiteral("#assets/covers/c.jpg"))) << "covers stay";
}

TEST(AppUtils, CacheFollowsTemp)
{
    const QString temp = testing_support::makeTempDir(QStringLiteral("temp"));
    qputenv("TEMP", temp.toUtf8());
    AppUtils::createAppDirectories();
    // Both results are stored while TEMP is set and judged after it is unset. The variable belongs
    // to the whole process, and leaving it set would move the cache for the tests that follow.
    const bool made = QFileInfo(temp + QStringLiteral("/Tesmora/search_thumb")).isDir();
    AppUtils::deleteDiscogsCacheDirectory();
    const bool removed = !QFileInfo::exists(temp + QStringLiteral("/Tesmora/search_thumb"));
    qunsetenv("TEMP");
    EXPECT_TRUE(made);
    EXPECT_TRUE(removed);
}

TEST(AppUtils, CacheResetNeverFollowsLinksOut)
{
    const QString precious = testing_support::makeTempDir(QStringLiteral("precious"));
    writeFile(precious + QStringLiteral("/keep.txt"), "mine");
    const QString cache = tesmora::Constants::getSearchThumbCachePath();

    AppUtils::createAppDirectories();
    // A recursive removal that entered this link would delete keep.txt outside the cache. Only the
    // link itself may go.
    ASSERT_TRUE(QFile::link(precious, cache + QStringLiteral("/planted")));
    AppUtils::createAppDirectories();
    EXPECT_TRUE(entries(cache).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(precious + QStringLiteral("/keep.txt")));

    // The cache folder itself replaced by a link: the link goes, a real folder takes its place.
    AppUtils::deleteDiscogsCacheDirectory();
    // A link can be made only where nothing exists, hence the removal just before.
    ASSERT_TRUE(QFile::link(precious, cache));
    AppUtils::createAppDirectories();
    // This check is needed next to isDir(), which follows links and would also be true for a link
    // to the precious folder.
    EXPECT_FALSE(QFileInfo(cache).isSymLink());
    EXPECT_TRUE(QFileInfo(cache).isDir());
    EXPECT_TRUE(QFileInfo::exists(precious + QStringLiteral("/keep.txt")));
}

TEST(AppUtils, DeleteDiscogsCacheDirectory)
{
    // Makes sure there is a cache to remove, whatever ran before.
    AppUtils::createAppDirectories();
    const QString cache = tesmora::Constants::getSearchThumbCachePath();
    writeFile(cache + QStringLiteral("/a.jpg"));
    AppUtils::deleteDiscogsCacheDirectory();
    EXPECT_FALSE(QFileInfo::exists(cache));
    AppUtils::deleteDiscogsCacheDirectory(); // nothing there: nothing happens
    EXPECT_FALSE(QFileInfo::exists(cache));
}

TEST(AppUtils, RemovingACacheRefusesForeignPaths)
{
    struct Case {
        QString path;
        const char* why;
    };
    const QString base = testing_support::makeTempDir(QStringLiteral("foreign"));
    // The folder has to exist for the row ending in .. to resolve on disk. That row leads back to
    // base/Tesmora, so it names the same folder as the row above it by another spelling.
    QDir().mkpath(base + QStringLiteral("/Tesmora/search_thumb"));
    const Case cases[] = {
        {base + QStringLiteral("/Documents"), "an ordinary folder"},
        {base + QStringLiteral("/search_thumb"), "the right name under the wrong parent"},
        {base + QStringLiteral("/Tesmora"), "the parent of the cache"},
        {base + QStringLiteral("/Tesmora/search_thumb/.."), "a way back up out of the cache"},
        {base + QStringLiteral("/tesmora/search_thumb"), "names are compared exactly"},
    };
    for (const Case& c : cases) {
        writeFile(c.path + QStringLiteral("/keep.txt"));
        // Cleared on each pass, so a message from an earlier refusal cannot satisfy the check for
        // this one.
        traced.clear();
        platform::setTraceSink(collectTrace);
        EXPECT_FALSE(AppUtils::removeSearchThumbCache(c.path)) << c.why;
        platform::setTraceSink(nullptr);
        // The file planted in the folder proves that a refusal also leaves the contents alone, not
        // just that it returns false.
        EXPECT_TRUE(QFileInfo::exists(c.path + QStringLiteral("/keep.txt"))) << c.why;
        EXPECT_FALSE(traced.isEmpty()) << "a refusal is traced: " << c.why;
    }
}
