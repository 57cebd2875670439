#pragma once

#include "kit/layout/PercentLayoutData.h"

#include <memory>

namespace kit {

// Layout data of an item in a HorizontalLayout (see PercentLayoutData).
class HorizontalLayoutData : public PercentLayoutData {
public:
    explicit HorizontalLayoutData(std::optional<double> percentWidth = {}, std::optional<double> percentHeight = {})
        : PercentLayoutData(percentWidth, percentHeight)
    {
    }
    // Takes the given share of the room left along the row.
    static std::shared_ptr<HorizontalLayoutData> fillHorizontal(double percentWidth = 100)
    {
        return std::make_shared<HorizontalLayoutData>(percentWidth);
    }
};

} // namespace kit
