// Shared constants, and where the search-thumbnail cache goes.
#include "scripts/data/Constants.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace tesmora;

TEST(Constants, Values)
{
    EXPECT_EQ(Constants::APP_MIN_WIDTH, 1300);
    EXPECT_EQ(Constants::APP_MIN_HEIGHT, 900);
    EXPECT_EQ(Constants::CACHE_PATH_COVER, "#assets/covers");
    EXPECT_EQ(Constants::CACHE_PATH_THUMB, "#assets/thumb");
    EXPECT_EQ(Constants::CACHE_PATH_SEARCH_THUMB, "#assets/search_thumb");
    EXPECT_FALSE(Constants::IS_MACOS);
    EXPECT_FALSE(Constants::IS_END_CHECKD) << "false at every start";
}

TEST(Constants, SearchThumbCacheNeverInASharedFolder)
{
    // Kept in a local for the whole test: the first two rows point into its buffer, and the last
    // line restores the variable from it.
    const QByteArray cache = qgetenv("XDG_CACHE_HOME");
    // Each row removes the variable that won in the row before, walking down the fallback order.
    // The first row sets TEMP and TMP together to show that TEMP wins.
    const struct {
        const char* temp;
        const char* tmp;
        const char* xdgCache;
        QString expected;
        const char* why;
    } cases[] = {
        {"/t/temp", "/t/tmp", cache.constData(), QStringLiteral("/t/temp/Tesmora/search_thumb"), "TEMP first"},
        {nullptr, "/t/tmp", cache.constData(), QStringLiteral("/t/tmp/Tesmora/search_thumb"), "then TMP"},
        {nullptr, nullptr, "/home/u/.cachedir", QStringLiteral("/home/u/.cachedir/Tesmora/search_thumb"),
         "then the per-user cache folder"},
        {nullptr, nullptr, nullptr, QDir::homePath() + QStringLiteral("/.cache/Tesmora/search_thumb"),
         "which defaults to ~/.cache, never /tmp"},
    };
    for (const auto& c : cases) {
        // A null value unsets the variable. All three are assigned for each row, so nothing
        // carries over from the previous one.
        auto set = [](const char* name, const char* value) {
            if (value)
                qputenv(name, value);
            else
                qunsetenv(name);
        };
        set("TEMP", c.temp);
        set("TMP", c.tmp);
        set("XDG_CACHE_HOME", c.xdgCache);
        // The path has to be worked out from the environment on each call; a result remembered
        // from the first row would fail the second.
        EXPECT_EQ(Constants::getSearchThumbCachePath(), c.expected) << c.why;
    }
    qunsetenv("TEMP");
    qunsetenv("TMP");
    qputenv("XDG_CACHE_HOME", cache);
}
