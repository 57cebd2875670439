#pragma once

#include "kit/time/Easing.h"

#include <functional>
#include <memory>

namespace kit {

struct TweenState;

// A handle to a running tween, for setting it up in one chain:
//   Tweener::tween(obj, 0.2, {...}).ease(Easing::quadOut).onComplete([] { ... });
// Holding it does not keep the tween alive; once the tween ended every call is a no-op.
class Tween {
public:
    Tween() = default;

    Tween& ease(EasingFunction easing);
    // Runs once, on the frame the tween reaches its end values; never for a tween that
    // was stopped, overwritten or whose target was destroyed.
    Tween& onComplete(std::function<void()> fn);
    bool active() const;
    // Stops where it is, without completing.
    void stop();

private:
    friend class Tweener;
    explicit Tween(std::weak_ptr<TweenState> state) : _state(std::move(state)) {}

    std::weak_ptr<TweenState> _state;
};

} // namespace kit
