#pragma once

#include "kit/core/LayoutData.h"

#include <optional>

namespace kit {

// Percent sizes of an item in a horizontal or vertical layout. Along the layout, the
// percentages share the room left after the fixed-size siblings and the gaps (two items
// of 100 % split it equally; a total under 100 leaves the rest free); across it, a
// percentage is of the container's inner size. Both layouts read either subclass.
class PercentLayoutData : public LayoutData {
public:
    const std::optional<double>& percentWidth() const { return _percentWidth; }
    void set_percentWidth(std::optional<double> value);
    const std::optional<double>& percentHeight() const { return _percentHeight; }
    void set_percentHeight(std::optional<double> value);

protected:
    PercentLayoutData(std::optional<double> percentWidth, std::optional<double> percentHeight);

private:
    std::optional<double> _percentWidth;
    std::optional<double> _percentHeight;
};

} // namespace kit
