#include "scripts/utils/AppUtils.h"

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
