#pragma once

// A control that measures itself to a natural size, as a label or button would.
#include "kit/core/Control.h"

namespace kit::test {

class Box : public Control {
public:
    Box(double width, double height) : _naturalWidth(width), _naturalHeight(height) {}

    void setNatural(double width, double height)
    {
        _naturalWidth = width;
        _naturalHeight = height;
        setInvalid(InvalidationFlag::SIZE);
    }
    int updates = 0;

protected:
    void update() override
    {
        ++updates;
        saveMeasurements(_naturalWidth, _naturalHeight);
        Control::update();
    }

private:
    double _naturalWidth;
    double _naturalHeight;
};

} // namespace kit::test
