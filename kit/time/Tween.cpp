/*
 * Passes calls on a tween handle to the engine's state through a weak pointer. Once the engine has
 * dropped that state, lock() fails and the calls change nothing.
 */
#include "kit/time/Tween.h"

#include "kit/time/TweenState.h"

namespace kit {

Tween& Tween::ease(EasingFunction easing)
{
    // A null easing leaves the current one in place.
    if (auto state = _state.lock(); state && easing)
        state->easing = easing;
    return *this;
}

Tween& Tween::onComplete(std::function<void()> fn)
{
    if (auto state = _state.lock())
        state->onComplete = std::move(fn);
    return *this;
}

bool Tween::active() const
{
    const auto state = _state.lock();
    return state && !state->finished && !state->target.isNull();
}

void Tween::stop()
{
    if (auto state = _state.lock())
        state->finished = true; // the engine drops it on its next frame
}

} // namespace kit
