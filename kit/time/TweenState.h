#pragma once

#include "kit/time/Easing.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

namespace kit {

// One animated value: how to read and write it on the target, and its end value.
// The name identifies it for overwriting ("alpha", "height").
struct TweenProperty {
    QString name;
    std::function<double()> get;
    std::function<void(double)> set;
    double to = 0;
};

// A running tween, owned by the Tweener; callers hold a Tween handle to it.
struct TweenState {
    struct Channel {
        TweenProperty property;
        double from = 0;
    };

    QPointer<QObject> target;
    std::vector<Channel> channels;
    qint64 startNs = 0;
    qint64 durationNs = 0;
    EasingFunction easing = &Easing::expoOut;
    std::function<void()> onComplete;
    bool finished = false;
};

} // namespace kit
