#pragma once

// A control with a state and a selection, as buttons and toggles have, for skin tests.
#include "kit/core/Control.h"
#include "kit/core/IStateContext.h"
#include "kit/core/IToggle.h"
#include "kit/display/DisplayObject.h"
#include "kit/testing/Screenshot.h"

#include <QImage>

namespace kit::test {

class StatefulControl : public Control, public IStateContext, public IToggle {
public:
    QString currentState() const override { return _state; }
    void set_state(const QString& state)
    {
        if (state == _state)
            return;
        _state = state;
        dispatchEvent(IStateContext::STATE_CHANGE);
    }
    bool selected() const override { return _selected; }
    void set_selected(bool value) override
    {
        if (value == _selected)
            return;
        _selected = value;
        dispatchEvent(Event::CHANGE);
    }

private:
    QString _state = QStringLiteral("up");
    bool _selected = false;
};

// The colour a display object shows at a local point (rendered off stage).
inline QColor colourAt(DisplayObject& object, double x, double y)
{
    const QImage image = kit::test::renderToImage(object);
    return image.pixelColor(QPoint(static_cast<int>(x), static_cast<int>(y)) + object.origin());
}

inline quint32 rgbAt(DisplayObject& object, double x, double y)
{
    const QColor c = colourAt(object, x, y);
    return c.alpha() == 0 ? 0xFF000000u : (c.rgb() & 0xFFFFFF);
}

} // namespace kit::test
