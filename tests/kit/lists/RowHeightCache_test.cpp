// The height cache behind virtual rows: estimates for rows never shown, measurements for
// the others, and offsets that agree with a plain sum.
#include "kit/lists/RowHeightCache.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <vector>

using namespace kit;

namespace {

// The reference: heights summed one by one.
double plainOffset(const std::vector<double>& heights, int row)
{
    double sum = 0;
    for (int i = 0; i < row; ++i)
        sum += heights[i];
    return sum;
}

// Checks the cache in both directions, from row to offset and from offset back to row. The count
// is compared first because the loops index heights by the cache's count.
void expectAgrees(const RowHeightCache& cache, const std::vector<double>& heights)
{
    ASSERT_EQ(cache.count(), static_cast<int>(heights.size()));
    // Runs one past the last row on purpose: the offset there is the bottom of the last row, the
    // full height.
    for (int row = 0; row <= cache.count(); ++row)
        ASSERT_DOUBLE_EQ(cache.offsetOf(row), plainOffset(heights, row)) << "offset of row " << row;
    for (int row = 0; row < cache.count(); ++row) {
        // A row of height 0 covers no distance and its top is also the top of the row after it, so
        // no offset can be expected to lead back to it.
        if (heights[row] <= 0)
            continue;
        const double top = plainOffset(heights, row);
        ASSERT_EQ(cache.rowAt(top), row) << "top of row " << row;
        ASSERT_EQ(cache.rowAt(top + heights[row] / 2), row) << "middle of row " << row;
    }
}

} // namespace

TEST(RowHeightCache, UnmeasuredRowsCountAtTheEstimate)
{
    RowHeightCache cache;
    EXPECT_EQ(cache.rowAt(10), -1) << "no rows";
    cache.reset(100000);
    cache.set_estimate(30);
    // 100000 rows at 30 each. The boundary belongs to the row below it: 59.9 is still in row 1,
    // which covers 30 to 60, and 60 itself starts row 2.
    EXPECT_DOUBLE_EQ(cache.totalHeight(), 3000000);
    EXPECT_EQ(cache.rowAt(0), 0);
    EXPECT_EQ(cache.rowAt(59.9), 1);
    EXPECT_EQ(cache.rowAt(60), 2);
    EXPECT_EQ(cache.rowAt(-5), 0) << "clamped to the first row";
    EXPECT_EQ(cache.rowAt(1e9), 99999) << "clamped to the last row";
    EXPECT_EQ(cache.measuredCount(), 0);
}

TEST(RowHeightCache, MeasuredRowsMoveTheRowsBelowThem)
{
    RowHeightCache cache;
    cache.reset(10);
    cache.set_estimate(20);
    // Row 2 now covers 40 to 210. Offset 209 is therefore inside it and 210 is the top of row 3.
    // The total is eight estimated rows, 160, plus 170 and 120, which makes 450.
    cache.setHeight(2, 170);
    cache.setHeight(5, 120);
    EXPECT_DOUBLE_EQ(cache.offsetOf(3), 20 + 20 + 170);
    EXPECT_DOUBLE_EQ(cache.totalHeight(), 8 * 20 + 170 + 120);
    EXPECT_EQ(cache.rowAt(40 + 169), 2);
    EXPECT_EQ(cache.rowAt(40 + 170), 3);
    // The new height equals the estimate, but the row still counts as measured. That is why the
    // estimate of 30 set below leaves it at 20, for a total of 240 + 20 + 120 = 380.
    cache.setHeight(2, 20);
    EXPECT_DOUBLE_EQ(cache.totalHeight(), 9 * 20 + 120) << "a re-measured row replaces its old height";
    EXPECT_EQ(cache.measuredCount(), 2);

    cache.set_estimate(30);
    EXPECT_DOUBLE_EQ(cache.totalHeight(), 8 * 30 + 20 + 120) << "a new estimate moves only unmeasured rows";
    // Drops the measurements but keeps the ten rows and the current estimate, so the total becomes
    // 300.
    cache.forgetMeasurements();
    EXPECT_DOUBLE_EQ(cache.totalHeight(), 10 * 30);
}

TEST(RowHeightCache, AgreesWithAPlainSumThroughMeasuresInsertsAndRemoves)
{
    // The fixed seed makes every run perform the same steps, so a failure can be repeated.
    QRandomGenerator random(7);
    RowHeightCache cache;
    cache.reset(300);
    cache.set_estimate(25);
    std::vector<double> heights(300, 25);
    for (int step = 0; step < 400; ++step) {
        const int action = random.bounded(10);
        // Of ten draws, 0 to 5 measure a row, 6 and 7 insert two, and 8 and 9 remove one. If the
        // list were empty, a measuring draw would fall through to the insert branch and a removing
        // draw would do nothing, so bounded() is not called with 0.
        if (action < 6 && !heights.empty()) {
            const int row = random.bounded(static_cast<int>(heights.size()));
            // About one measurement in five is 0, to cover rows that take no space. The others
            // range from 10 to 209.
            const double h = random.bounded(5) == 0 ? 0 : 10 + random.bounded(200);
            cache.setHeight(row, h);
            heights[row] = h;
        } else if (action < 8) {
            // The extra 1 allows an insert after the last row as well as before any existing one.
            const int row = random.bounded(static_cast<int>(heights.size()) + 1);
            cache.insert(row, 2);
            // Must match the estimate set above, because inserted rows have not been measured and
            // the cache counts them at 25.
            heights.insert(heights.begin() + row, 2, 25.0);
        } else if (!heights.empty()) {
            const int row = random.bounded(static_cast<int>(heights.size()));
            cache.remove(row);
            heights.erase(heights.begin() + row);
        }
    }
    expectAgrees(cache, heights);
    // Counts the measured rows one by one, to check that the running count survived measuring a
    // row twice and removing measured rows.
    int measured = 0;
    for (int row = 0; row < cache.count(); ++row)
        measured += cache.measured(row) ? 1 : 0;
    EXPECT_EQ(cache.measuredCount(), measured);
}
