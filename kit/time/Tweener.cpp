/*
 * Keeps the running tweens in one list and advances them from one shared QTimer. Starting a tween
 * takes its properties away from earlier tweens of the same target, records the start values and
 * starts the clock. Each frame computes progress from the elapsed time, writes the values and
 * calls the completion callback at the end. Stopping only sets a flag; the next frame erases
 * flagged tweens and halts the clock when none remain.
 */
#include "kit/time/Tweener.h"

#include "kit/time/Clock.h"
#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <memory>

namespace kit {
namespace {

using StatePtr = std::shared_ptr<TweenState>;

// The running tweens and their frame clock; main thread only. The clock is a child of
// the application object, so it never outlives the event loop it runs on.
struct Engine {
    std::vector<StatePtr> tweens;
    // Turns null when the application object deletes the timer, so startClock() can make a new one
    // for a later application.
    QPointer<QTimer> clock;
};

Engine& engine()
{
    static Engine e;
    return e;
}

bool live(const StatePtr& s)
{
    return !s->finished && !s->target.isNull();
}

void removeChannels(TweenState& state, const QString& name)
{
    auto& ch = state.channels;
    ch.erase(std::remove_if(ch.begin(), ch.end(), [&](const TweenState::Channel& c) { return c.property.name == name; }),
             ch.end());
    if (ch.empty())
        state.finished = true;
}

// Advances one tween to `now`; true when it reached its end.
bool advance(TweenState& s, qint64 now)
{
    // A duration of 0 gives t = 1 at once and avoids the division. A tween of 0.2 s seen 50 ms
    // after its start has t = 0.25.
    const double t = s.durationNs <= 0 ? 1.0 : std::min(1.0, double(now - s.startNs) / double(s.durationNs));
    const bool done = t >= 1.0;
    const double eased = done ? 1.0 : s.easing(t);
    for (const auto& c : s.channels) {
        const double to = c.property.to;
        c.property.set(done ? to : c.from + (to - c.from) * eased);
    }
    return done;
}

void frame()
{
    Engine& e = engine();
    const qint64 now = Clock::nanoseconds();
    // A snapshot: callbacks may start or stop tweens while this frame runs.
    const std::vector<StatePtr> snapshot = e.tweens;
    for (const StatePtr& s : snapshot) {
        // Tested per tween, since an earlier callback in this frame may have stopped this one or
        // destroyed its target.
        if (!live(s)) {
            s->finished = true;
            continue;
        }
        try {
            if (!advance(*s, now))
                continue;
            // Marked before the callback runs, so isTweening() and count() no longer include this
            // tween inside it.
            s->finished = true;
            if (auto done = std::move(s->onComplete))
                done();
        } catch (...) {
            s->finished = true;
            platform::reportUncaught(std::current_exception());
        }
    }
    // A tween begun by a callback is already in the list here, so the clock keeps running for it.
    std::erase_if(e.tweens, [](const StatePtr& s) { return s->finished; });
    if (e.tweens.empty() && e.clock)
        e.clock->stop();
}

void startClock()
{
    Engine& e = engine();
    if (!e.clock) {
        e.clock = new QTimer(QCoreApplication::instance());
        e.clock->setTimerType(Qt::PreciseTimer);
        e.clock->setInterval(Tweener::FRAME_INTERVAL_MS);
        QObject::connect(e.clock, &QTimer::timeout, e.clock, &frame);
    }
    if (!e.clock->isActive())
        e.clock->start();
}

} // namespace

Tween Tweener::tween(QObject* target, double seconds, std::vector<TweenProperty> properties)
{
    if (!target || properties.empty())
        return {};
    auto state = std::make_shared<TweenState>();
    state->target = target;
    state->startNs = Clock::nanoseconds();
    // Infinite, NaN and negative times become 0: the tween then ends on its first frame.
    const double duration = std::isfinite(seconds) && seconds > 0 ? seconds : 0.0;
    state->durationNs = static_cast<qint64>(duration * 1e9);
    for (auto& p : properties) {
        if (!p.get || !p.set)
            continue;
        // The new tween is not in the list yet, so two properties of the same name in one call
        // both stay.
        for (const StatePtr& other : engine().tweens) {
            if (live(other) && other->target == target)
                removeChannels(*other, p.name);
        }
        const double from = p.get();
        state->channels.push_back({std::move(p), from});
    }
    if (state->channels.empty())
        return {};
    engine().tweens.push_back(state);
    startClock();
    return Tween(state);
}

void Tweener::stop(const QObject* target, const QString& property)
{
    if (!target)
        return;
    for (const StatePtr& s : engine().tweens) {
        if (s->target != target)
            continue;
        if (property.isEmpty())
            s->finished = true;
        else
            removeChannels(*s, property);
    }
}

bool Tweener::isTweening(const QObject* target)
{
    const auto& t = engine().tweens;
    return target && std::any_of(t.begin(), t.end(), [&](const StatePtr& s) { return live(s) && s->target == target; });
}

int Tweener::count()
{
    const auto& t = engine().tweens;
    // A stopped tween stays listed until the next frame, so the list's size would be too high.
    return static_cast<int>(std::count_if(t.begin(), t.end(), live));
}

bool Tweener::frameClockRunning()
{
    const Engine& e = engine();
    return e.clock && e.clock->isActive();
}

} // namespace kit
