/*
 * Draws a star as two stacked shapes: the constructor draws the grey one once, and setFillAmount
 * clears and redraws the coloured one. Both go through drawStar, which traces the outline and, for
 * a partial fill, masks the shape with a rectangle added as a further child.
 */
#include "ui/StarButton.h"

#include "kit/display/Shape.h"

#include <cmath>
#include <numbers>

namespace tesmora {

namespace {
constexpr double INNER_RADIUS_RATIO = 0.4;
constexpr int VERTICES = 10; // five outer points, five inner corners
constexpr quint32 CLIP_COLOR = 0xFF0000; // a clip is never seen; any colour would do
} // namespace

StarButton::StarButton(double size, bool interactive)
    : _size(size), _starShape(new kit::Shape), _fillShape(new kit::Shape)
{
    if (interactive) {
        set_buttonMode(true);
        set_mouseChildren(false);
    }
    addChild(_starShape);
    addChild(_fillShape);
    drawStar(_starShape, EMPTY_COLOR, 1);
}

void StarButton::setFillAmount(double amount)
{
    _currentFill = amount;
    _fillShape->graphics().clear();
    if (amount > 0)
        drawStar(_fillShape, _starColor, amount);
    else
        removeClip(_fillShape); // nothing is drawn, so nothing needs clipping
}

void StarButton::drawStar(kit::Shape* shape, quint32 colour, double fill)
{
    kit::Graphics& g = shape->graphics();
    g.clear();
    g.beginFill(colour, 1.0);
    const double outer = _size * 0.5;
    const double inner = outer * INNER_RADIUS_RATIO;
    for (int k = 0; k < VERTICES; ++k) {
        // The first point is at -90 degrees and each next one 36 degrees on. With size 32, k = 0
        // gives (16, 0) and k = 1 uses the inner radius 6.4.
        const double angle = -std::numbers::pi / 2 + k * std::numbers::pi / 5;
        const double radius = (k % 2 == 0) ? outer : inner;
        const double x = outer + radius * std::cos(angle);
        const double y = outer + radius * std::sin(angle);
        if (k == 0)
            g.moveTo(x, y);
        else
            g.lineTo(x, y);
    }
    g.endFill();

    // The old clip goes first, or a second partial fill would leave it behind as a child.
    removeClip(shape);
    if (fill < 1) {
        auto* clip = new kit::Shape;
        clip->graphics().beginFill(CLIP_COLOR);
        clip->graphics().drawRect(0, 0, fill * _size, _size);
        clip->graphics().endFill();
        addChild(clip);
        shape->set_mask(clip);
    }
}

void StarButton::removeClip(kit::Shape* shape)
{
    kit::DisplayObject* clip = shape->mask();
    if (!clip)
        return;
    // Detached before the delete, so the shape never refers to a deleted mask.
    shape->set_mask(nullptr);
    removeChild(clip);
    delete clip;
}

} // namespace tesmora
