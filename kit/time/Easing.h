#pragma once

namespace kit {

// Maps a tween's progress in time (0 to 1) to its progress in value (0 to 1 at the ends).
using EasingFunction = double (*)(double);

// The easing curves the kit offers.
class Easing {
public:
    static double linear(double t);
    static double quadIn(double t);
    static double quadOut(double t);
    static double quadInOut(double t);
    static double cubicOut(double t);
    // Fast start, gentle stop: the default of every tween.
    static double expoOut(double t);
};

} // namespace kit
