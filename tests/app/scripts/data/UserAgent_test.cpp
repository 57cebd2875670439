// The User-Agent of the kit-loader requests: the fixed prefix and the configurable address.
#include "scripts/data/UserAgent.h"

#include <QtGlobal>
#include <gtest/gtest.h>

using tesmora::UserAgent;

// Checks how the environment variable changes the header value: unset gives the built-in https
// address, set gives the variable's own text after the same prefix.
TEST(UserAgent, PrefixFollowedByTheProductsWebAddressFromTheSettings)
{
    qunsetenv("TESMORA_PRODUCT_WEB_ADDRESS");
    EXPECT_EQ(UserAgent::value(), QStringLiteral("Tesmora/1.0 +") + UserAgent::DEFAULT_WEB_ADDRESS);
    EXPECT_TRUE(UserAgent::DEFAULT_WEB_ADDRESS.startsWith(QStringLiteral("https://")));

    qputenv("TESMORA_PRODUCT_WEB_ADDRESS", "https://records.example.org/about");
    EXPECT_EQ(UserAgent::value(), QStringLiteral("Tesmora/1.0 +https://records.example.org/about"));
    // Cleared again, because the variable would otherwise reach later tests in the same process.
    qunsetenv("TESMORA_PRODUCT_WEB_ADDRESS");
}
