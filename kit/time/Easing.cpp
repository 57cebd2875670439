/*
 * Computes easing curves as pure functions of t, each giving 0 at t = 0 and 1 at t = 1.
 */
#include "kit/time/Easing.h"

#include <cmath>

namespace kit {

double Easing::linear(double t)
{
    return t;
}

double Easing::quadIn(double t)
{
    return t * t;
}

double Easing::quadOut(double t)
{
    return -t * (t - 2);
}

double Easing::quadInOut(double t)
{
    if (t < 0.5)
        return 2 * t * t;
    return -2 * t * t + 4 * t - 1;
}

double Easing::cubicOut(double t)
{
    const double u = t - 1;
    return u * u * u + 1;
}

double Easing::expoOut(double t)
{
    // Without the case for 1 the curve would end at 1 - 2^-10, about 0.999.
    return t >= 1 ? 1.0 : 1 - std::pow(2.0, -10 * t);
}

} // namespace kit
