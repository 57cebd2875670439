#include "ui/Line.h"

#include "kit/skins/RectangleSkin.h"

namespace tesmora {

Line::Line(quint32 color, int thickness) : _lineColor(color)
{
    set_height(thickness);
}

void Line::set_lineColor(quint32 value)
{
    if (value == _lineColor)
        return;
    _lineColor = value;
    setInvalid(kit::InvalidationFlag::DATA);
}

void Line::initialize()
{
    applySkin();
    LayoutGroup::initialize();
}

void Line::update()
{
    if (isInvalid(kit::InvalidationFlag::DATA))
        applySkin();
    LayoutGroup::update();
}

void Line::applySkin()
{
    // The kit stretches the background skin over the whole control: that is the rule.
    set_backgroundSkin(new kit::RectangleSkin(kit::FillStyle::SolidColor(_lineColor, 1.0)));
}

} // namespace tesmora
