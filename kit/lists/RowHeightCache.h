#pragma once

#include <vector>

namespace kit {

// The heights of a long run of rows of which only some were ever measured. A row not yet
// measured counts at the estimated height, so a list of 100 000 rows costs nothing to set up
// and only the rows that were shown are ever measured. Offsets, the row at an offset and a
// measurement are O(log n) (a Fenwick tree over the differences between measured heights
// and the estimate); inserting or removing rows and changing the estimate are O(n).
class RowHeightCache {
public:
    RowHeightCache() = default;

    // count rows, none measured.
    void reset(int count);
    int count() const { return static_cast<int>(_heights.size()); }

    // The height of rows not measured yet. Changing it moves the offsets of those rows.
    double estimate() const { return _estimate; }
    void set_estimate(double value);

    bool measured(int row) const { return _heights[row] >= 0; }
    int measuredCount() const { return _measured; }
    double heightOf(int row) const;
    void setHeight(int row, double height);
    // Every row back to the estimate (after the columns or the width changed).
    void forgetMeasurements();

    // Top of a row; offsetOf(count()) is the total height.
    double offsetOf(int row) const;
    double totalHeight() const { return offsetOf(count()); }
    // The row whose span holds offset, clamped to the rows; -1 when there are none.
    int rowAt(double offset) const;

    // Rows added or removed at a position, keeping the other rows' measurements.
    void insert(int row, int n = 1);
    void remove(int row, int n = 1);

private:
    double delta(int row) const { return _heights[row] >= 0 ? _heights[row] - _estimate : 0.0; }
    void add(int row, double value);
    void rebuild();

    std::vector<double> _heights; // -1 where not measured
    std::vector<double> _tree;    // Fenwick tree (1-based) of delta()
    double _estimate = 0;
    int _measured = 0;
};

} // namespace kit
