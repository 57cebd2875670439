#pragma once

#include "kit/layout/PercentLayoutData.h"

#include <memory>

namespace kit {

// Layout data of an item in a VerticalLayout (see PercentLayoutData).
class VerticalLayoutData : public PercentLayoutData {
public:
    explicit VerticalLayoutData(std::optional<double> percentWidth = {}, std::optional<double> percentHeight = {})
        : PercentLayoutData(percentWidth, percentHeight)
    {
    }
    // Takes the given share of the room left down the column.
    static std::shared_ptr<VerticalLayoutData> fillVertical(double percentHeight = 100)
    {
        return std::make_shared<VerticalLayoutData>(std::nullopt, percentHeight);
    }
};

} // namespace kit
