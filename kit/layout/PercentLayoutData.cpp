/*
 * Holds two optional percentages and calls changed() when a setter gets a different value; an
 * absent percentage differs from 0, so going from one to the other notifies too.
 */
#include "kit/layout/PercentLayoutData.h"

namespace kit {

PercentLayoutData::PercentLayoutData(std::optional<double> percentWidth, std::optional<double> percentHeight)
    : _percentWidth(percentWidth), _percentHeight(percentHeight)
{
}

void PercentLayoutData::set_percentWidth(std::optional<double> value)
{
    if (value == _percentWidth)
        return;
    _percentWidth = value;
    changed();
}

void PercentLayoutData::set_percentHeight(std::optional<double> value)
{
    if (value == _percentHeight)
        return;
    _percentHeight = value;
    changed();
}

} // namespace kit
