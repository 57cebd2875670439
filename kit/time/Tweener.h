#pragma once

#include "kit/time/Tween.h"
#include "kit/time/TweenState.h"

#include <QString>
#include <vector>

class QObject;

namespace kit {

// Animates numeric properties of objects over time. One frame clock (about 60 frames a
// second) drives every tween and runs only while tweens exist. A tween whose target is
// destroyed stops silently. Setters, getters and completion callbacks run on the main
// thread; an exception they throw ends that tween and goes to the uncaught-error handler.
class Tweener {
public:
    static constexpr int FRAME_INTERVAL_MS = 16;

    // Moves each property of target from its current value to its `to` over seconds,
    // eased (exponential ease-out unless the handle sets another). A property that an
    // earlier tween animates on the same target is taken over: the earlier tween keeps
    // its other properties and ends, without completing, when none is left.
    static Tween tween(QObject* target, double seconds, std::vector<TweenProperty> properties);

    // Stops the tweens of target where they are, without completing. With a property
    // name only that property stops.
    static void stop(const QObject* target, const QString& property = {});

    static bool isTweening(const QObject* target);
    // Tweens still running.
    static int count();
    // Whether the frame clock is running (it stops when the last tween ends).
    static bool frameClockRunning();
};

} // namespace kit
