/*
 * Keeps a value within two bounds and draws it as the width of a fill skin over a track: the
 * setters clamp and invalidate, and update() turns ratio() into the fill's size inside the
 * paddings.
 */
#include "kit/controls/HProgressBar.h"

#include <algorithm>
#include <cmath>

namespace kit {

HProgressBar::HProgressBar(double value, double minimum, double maximum)
    : _minimum(minimum), _maximum(maximum), _value(value)
{
    // clamped() reads the stored bounds, so it runs once they are set.
    _value = clamped(value);
}

double HProgressBar::clamped(double value) const
{
    // A progress of 0 done out of 0 comes as NaN: nothing done yet.
    if (std::isnan(value))
        return std::min(_minimum, _maximum);
    // std::clamp needs its lower bound first, so the bounds are sorted here and a minimum above
    // the maximum still works.
    return std::clamp(value, std::min(_minimum, _maximum), std::max(_minimum, _maximum));
}

void HProgressBar::set_minimum(double value)
{
    if (value == _minimum)
        return;
    _minimum = value;
    _value = clamped(_value);
    setInvalid(InvalidationFlag::DATA);
}

void HProgressBar::set_maximum(double value)
{
    if (value == _maximum)
        return;
    _maximum = value;
    // The cut is lasting: a value of 0.8 becomes 0.5 under a maximum of 0.5 and stays there when
    // the maximum returns to 1.
    _value = clamped(_value);
    setInvalid(InvalidationFlag::DATA);
}

void HProgressBar::set_value(double value)
{
    value = clamped(value);
    if (value == _value)
        return;
    _value = value;
    setInvalid(InvalidationFlag::DATA);
}

double HProgressBar::ratio() const
{
    const double range = _maximum - _minimum;
    // Equal or reversed bounds give 0, which also avoids a division by zero.
    return range > 0 ? (_value - _minimum) / range : 0;
}

// The skin's size is noted when it is set, because update() stretches the skin and its width then
// no longer tells the natural one.
void HProgressBar::set_fillSkin(DisplayObject* skin)
{
    // Above the track, whenever each was given.
    if (replaceSkin(_fillSkin, skin, RawLayer::Above))
        _fillSkinSize = skin ? QSizeF(skin->width(), skin->height()) : QSizeF(0, 0);
}

void HProgressBar::setPadding(double value)
{
    set_paddingTop(value);
    set_paddingRight(value);
    set_paddingBottom(value);
    set_paddingLeft(value);
}

void HProgressBar::update()
{
    const QSizeF track = backgroundSkinSize();
    saveMeasurements(std::max(track.width(), paddingLeft() + _fillSkinSize.width() + paddingRight()),
                     std::max(track.height(), paddingTop() + _fillSkinSize.height() + paddingBottom()));
    if (DisplayObject* fill = _fillSkin.get()) {
        const double room = std::max(0.0, width() - paddingLeft() - paddingRight());
        // A fill narrower than its own minimum (round ends) would draw wrongly: hide it.
        const double filled = room * ratio();
        fill->set_visible(filled > 0);
        fill->setPosition(paddingLeft(), paddingTop());
        if (filled > 0) {
            // A small share is widened to the skin's natural width, but not past the room: with
            // room 100, a share of 0.03 and a skin 10 wide, the fill is 10, not 3.
            fill->set_width(std::max(filled, std::min(room, _fillSkinSize.width())));
            fill->set_height(std::max(0.0, height() - paddingTop() - paddingBottom()));
        }
    }
    Control::update();
}

} // namespace kit
