/*
 * Links recorded drawing to the display object: changes trigger contentChanged(), and
 * contentTransform() maps mask outlines.
 */
#include "kit/display/Shape.h"

#include <QPainterPath>

namespace kit {

Shape::Shape()
{
    _graphics.setChangeHandler([this] { contentChanged(); });
}

QPainterPath Shape::maskOutline() const
{
    return contentTransform().map(_graphics.fillOutline());
}

} // namespace kit
