/*
 * Holds the six optional anchors of one item and reports changes to them. The setters all go
 * through assign(), which calls changed() only for a value that differs; the constructor reports
 * nothing.
 */
#include "kit/layout/AnchorLayoutData.h"

namespace kit {

AnchorLayoutData::AnchorLayoutData(std::optional<double> top, std::optional<double> right,
                                   std::optional<double> bottom, std::optional<double> left,
                                   std::optional<double> horizontalCenter, std::optional<double> verticalCenter)
    : _top(top), _right(right), _bottom(bottom), _left(left), _horizontalCenter(horizontalCenter),
      _verticalCenter(verticalCenter)
{
}

std::shared_ptr<AnchorLayoutData> AnchorLayoutData::fill(double padding)
{
    // Edges go in the order top, right, bottom, left.
    return std::make_shared<AnchorLayoutData>(padding, padding, padding, padding);
}

std::shared_ptr<AnchorLayoutData> AnchorLayoutData::center(double x, double y)
{
    // The edges stay unset because a stretched axis would take precedence over its centre.
    return std::make_shared<AnchorLayoutData>(std::nullopt, std::nullopt, std::nullopt, std::nullopt, x, y);
}

void AnchorLayoutData::assign(std::optional<double>& field, std::optional<double> value)
{
    // Unset and 0 differ here: giving an unset anchor the value 0 is a change, clearing it twice
    // is not.
    if (field == value)
        return;
    field = value;
    changed();
}

void AnchorLayoutData::set_top(std::optional<double> value)
{
    assign(_top, value);
}

void AnchorLayoutData::set_right(std::optional<double> value)
{
    assign(_right, value);
}

void AnchorLayoutData::set_bottom(std::optional<double> value)
{
    assign(_bottom, value);
}

void AnchorLayoutData::set_left(std::optional<double> value)
{
    assign(_left, value);
}

void AnchorLayoutData::set_horizontalCenter(std::optional<double> value)
{
    assign(_horizontalCenter, value);
}

void AnchorLayoutData::set_verticalCenter(std::optional<double> value)
{
    assign(_verticalCenter, value);
}

} // namespace kit
