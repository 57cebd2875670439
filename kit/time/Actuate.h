#pragma once

#include "kit/time/Tweener.h"

#include <optional>
#include <vector>

class QObject;

namespace kit {

// End values of a display object tween; unset ones are not animated.
struct TweenValues {
    std::optional<double> alpha = std::nullopt;
    std::optional<double> height = std::nullopt;
};

// Tweens of display objects, in one call:
//   Actuate::tween(view, 0.2, {.height = 500}).ease(&Easing::quadOut).onComplete([this] { … });
// A new tween of a property replaces the running one of that property on the same
// object; a tween of a destroyed object stops. The default easing is exponential ease-out.
class Actuate {
public:
    // Target: a QObject with alpha()/set_alpha() and height()/set_height() in pixels,
    // such as DisplayObject.
    template <typename Target>
    static Tween tween(Target* target, double seconds, const TweenValues& values)
    {
        std::vector<TweenProperty> properties;
        if (values.alpha)
            properties.push_back({QStringLiteral("alpha"), [target] { return double(target->alpha()); },
                                  [target](double v) { target->set_alpha(v); }, *values.alpha});
        if (values.height)
            properties.push_back({QStringLiteral("height"), [target] { return double(target->height()); },
                                  [target](double v) { target->set_height(v); }, *values.height});
        return Tweener::tween(target, seconds, std::move(properties));
    }

    // Stops every tween of target where it is, without completing.
    static void stop(const QObject* target) { Tweener::stop(target); }
};

} // namespace kit
