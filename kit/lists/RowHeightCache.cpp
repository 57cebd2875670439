/*
 * Answers offset and row queries from the row heights, -1 while unmeasured, and a tree of their
 * differences from the estimate. An offset is thus row * estimate plus a prefix sum of
 * differences. A single measurement updates one path of the tree, while a new estimate or moved
 * rows make rebuild() necessary.
 */
#include "kit/lists/RowHeightCache.h"

#include <algorithm>

namespace kit {

void RowHeightCache::reset(int count)
{
    _heights.assign(static_cast<size_t>(std::max(count, 0)), -1.0);
    _tree.assign(_heights.size() + 1, 0.0);
    _measured = 0;
}

void RowHeightCache::set_estimate(double value)
{
    value = std::max(value, 0.0);
    if (value == _estimate)
        return;
    _estimate = value;
    // With nothing measured the differences are 0 under whatever estimate, so the tree still
    // holds.
    if (_measured > 0)
        rebuild();
}

double RowHeightCache::heightOf(int row) const
{
    return _heights[row] >= 0 ? _heights[row] : _estimate;
}

void RowHeightCache::setHeight(int row, double height)
{
    height = std::max(height, 0.0);
    // Taken before the new height is stored, as the tree needs the change alone: at estimate 20, a
    // height of 25 adds 5 and a later 30 adds 5 more.
    const double before = delta(row);
    if (_heights[row] < 0)
        ++_measured;
    _heights[row] = height;
    add(row, delta(row) - before);
}

void RowHeightCache::forgetMeasurements()
{
    std::fill(_heights.begin(), _heights.end(), -1.0);
    std::fill(_tree.begin(), _tree.end(), 0.0);
    _measured = 0;
}

double RowHeightCache::offsetOf(int row) const
{
    row = std::clamp(row, 0, count());
    double sum = row * _estimate;
    // Row 6 adds nodes 6 (rows 4 and 5) and 4 (rows 0 to 3).
    for (int i = row; i > 0; i -= i & -i)
        sum += _tree[i];
    return sum;
}

int RowHeightCache::rowAt(double offset) const
{
    const int n = count();
    if (n == 0)
        return -1;
    // Descends the tree for the longest prefix of rows whose total height is <= offset;
    // each node covers `step` rows, so its height is step * estimate plus its deltas.
    int pos = 0;
    double rest = offset;
    int step = 1;
    while (step * 2 <= n)
        step *= 2;
    for (; step > 0; step /= 2) {
        const int next = pos + step;
        if (next > n)
            continue;
        const double span = step * _estimate + _tree[next];
        // Three rows of 20 and offset 45: step 2 takes 40 and leaves 5, step 1 does not fit, so
        // the result is row 2.
        if (span <= rest) {
            pos = next;
            rest -= span;
        }
    }
    // pos rows lie wholly at or above offset; rows of height 0 there do not hold it.
    return std::min(pos, n - 1);
}

void RowHeightCache::insert(int row, int n)
{
    if (n <= 0)
        return;
    row = std::clamp(row, 0, count());
    _heights.insert(_heights.begin() + row, static_cast<size_t>(n), -1.0);
    rebuild();
}

void RowHeightCache::remove(int row, int n)
{
    if (row < 0 || row >= count() || n <= 0)
        return;
    const int end = std::min(count(), row + n);
    _measured -= static_cast<int>(std::count_if(_heights.begin() + row, _heights.begin() + end, [](double h) { return h >= 0; }));
    _heights.erase(_heights.begin() + row, _heights.begin() + end);
    rebuild();
}

void RowHeightCache::add(int row, double value)
{
    if (value == 0)
        return;
    const int n = count();
    for (int i = row + 1; i <= n; i += i & -i)
        _tree[i] += value;
}

void RowHeightCache::rebuild()
{
    const int n = count();
    _tree.assign(static_cast<size_t>(n) + 1, 0.0);
    _measured = 0;
    for (int i = 1; i <= n; ++i) {
        if (_heights[i - 1] >= 0)
            ++_measured;
        _tree[i] += delta(i - 1);
        // A finished node is passed on to its parent once, which builds the tree in one run over
        // the rows.
        const int parent = i + (i & -i);
        if (parent <= n)
            _tree[parent] += _tree[i];
    }
}

} // namespace kit
