// Reading the update feed: which elements count, how their texts and the size are taken.
#include "scripts/updater/UpdateFeed.h"

#include <gtest/gtest.h>

using tesmora::UpdateFeed;

// Each rule has a decoy in this feed: an unrelated element before the first exe, a second size of
// 99, an unknown extra element, and a second exe with version 9.9.9. The expected values therefore
// fail if a later duplicate overwrites the first or is appended to it.
TEST(UpdateFeed, TakesTheFirstExeAndTheFirstOfEachFieldUntrimmed)
{
    const auto feed = UpdateFeed::parse(QStringLiteral(
        "<update><other/><exe a='1'><size> 0x10 bytes</size><size>99</size>"
        "<version> 0.0.4 </version><url>https://x.example/a b.zip</url>"
        "<description>  <![CDATA[<b>new</b>]]>\n</description><extra>ignored</extra></exe>"
        "<exe><version>9.9.9</version></exe></update>"));
    ASSERT_TRUE(feed);
    EXPECT_EQ(feed->size, 16) << "leading white space, then hexadecimal after 0x";
    EXPECT_EQ(feed->version, QStringLiteral(" 0.0.4 "));
    // The space inside the address must survive as it is, neither percent-encoded nor cut off.
    EXPECT_EQ(feed->url, QStringLiteral("https://x.example/a b.zip"));
    EXPECT_EQ(feed->description, QStringLiteral("<b>new</b>")) << "CDATA with white space beside it";
    // Leaving the digest element out is allowed and gives an empty string, whereas an element that
    // is present but empty makes the feed unusable, as the next test shows.
    EXPECT_TRUE(feed->sha256.isEmpty());
}

TEST(UpdateFeed, SizeAndDigestRules)
{
    const QString digest = QStringLiteral("66775a1bd41f01f845cb2335852e2a1bf15209eff86452b868b215472f81d369");
    struct Case {
        QString size;
        QString sha256Element; // the whole element, or empty for none
        bool usable;
        qint64 expectedSize;
        QString expectedDigest;
        const char* why;
    };
    // Sizes are read leniently, so even "abc" leaves the feed usable, while a digest must be
    // exactly 64 hex digits once trimmed. The upper-case row expects the lower-case digest back,
    // so parsing also normalises the case. The row ending in "g" has the right length, so only the
    // check of its characters can reject it.
    const Case cases[] = {
        {"2000", {}, true, 2000, {}, "plain size, no digest"},
        {"abc", {}, true, 0, {}, "a size that is no number counts as 0"},
        {"-5", {}, true, -5, {}, "a sign is read"},
        {"12MB", {}, true, 12, {}, "what follows the digits is ignored"},
        {"1", "<sha256>" + digest + "</sha256>", true, 1, digest, "a digest"},
        {"1", "<sha256>\n " + digest.toUpper() + " \n</sha256>", true, 1, digest, "either case, white space around"},
        {"1", "<sha256>" + digest.left(63) + "</sha256>", false, 0, {}, "63 digits"},
        {"1", "<sha256>" + digest + "0</sha256>", false, 0, {}, "65 digits"},
        {"1", "<sha256>" + digest.left(63) + "g</sha256>", false, 0, {}, "a letter that is no hex digit"},
        {"1", "<sha256/>", false, 0, {}, "an empty digest"},
    };
    for (const Case& c : cases) {
        const auto feed = UpdateFeed::parse("<update><exe><size>" + c.size + "</size><version>1</version><url>u</url>"
                                            "<description>d</description>" + c.sha256Element + "</exe></update>");
        // A mismatch here ends the whole test, so the rows after it are not tried. For rows that
        // are not usable the expected size and digest are never compared.
        ASSERT_EQ(bool(feed), c.usable) << c.why;
        if (feed) {
            EXPECT_EQ(feed->size, c.expectedSize) << c.why;
            EXPECT_EQ(feed->sha256, c.expectedDigest) << c.why;
        }
    }
}

TEST(UpdateFeed, UnusableFeeds)
{
    // Each text breaks one requirement of an otherwise usable feed: some content, a closed root, a
    // root named update, an exe around the fields, a description, a url that is not empty, and a
    // version without child elements.
    const char* texts[] = {
        "",
        "<update><exe><size>1</size><version>1</version><url>u</url><description>d</description></exe>",
        "<feed><exe><size>1</size><version>1</version><url>u</url><description>d</description></exe></feed>",
        "<update><size>1</size><version>1</version><url>u</url><description>d</description></update>",
        "<update><exe><size>1</size><version>1</version><url>u</url></exe></update>",
        "<update><exe><size>1</size><version>1</version><url></url><description>d</description></exe></update>",
        "<update><exe><size>1</size><version>1<x/></version><url>u</url><description>d</description></exe></update>",
    };
    for (const char* text : texts)
        EXPECT_FALSE(UpdateFeed::parse(QString::fromLatin1(text))) << text;
}
