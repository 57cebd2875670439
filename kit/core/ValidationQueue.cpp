/*
 * Gathers invalid controls in _next and validates them by increasing depth in _pass. A control's
 * _queuedIn mark ties it to one queue: add() sets it, and validate() skips entries whose mark
 * names another queue.
 */
#include "kit/core/ValidationQueue.h"

#include "kit/core/Control.h"
#include "kit/core/Guarded.h"

#include <algorithm>

namespace kit {

ValidationQueue::ValidationQueue(std::function<void()> wake) : _wake(std::move(wake)) {}

void ValidationQueue::add(Control* control)
{
    if (!control || control->_queuedIn == this)
        return;
    // A control still waiting in another stage's queue is skipped there.
    control->_queuedIn = this;
    const Item item{control, control->depth()};
    if (_validating && !_done.contains(control)) {
        // _position is already past the control being validated, hence the -1. With depth 2 in
        // progress and a 4 waiting, a new 3 goes before the 4, while a new 1 waits in _next.
        const int current = _position > 0 ? _pass[_position - 1].depth : 0;
        if (item.depth >= current) {
            // After every waiting item of the same or smaller depth.
            auto at = std::find_if(_pass.begin() + static_cast<std::ptrdiff_t>(_position), _pass.end(),
                                   [&](const Item& other) { return other.depth > item.depth; });
            _pass.insert(at, item);
            return;
        }
    }
    const bool wasEmpty = _next.empty();
    _next.push_back(item);
    if (wasEmpty && _wake)
        _wake();
}

void ValidationQueue::validate()
{
    if (_validating)
        return;
    _validating = true;
    _pass.swap(_next);
    _next.clear();
    std::stable_sort(_pass.begin(), _pass.end(), [](const Item& a, const Item& b) { return a.depth < b.depth; });
    _position = 0;
    _done.clear();
    while (_position < _pass.size()) {
        // Copied, since add() may insert into _pass and move its items during validation.
        const QPointer<Control> control = _pass[_position++].control;
        if (!control || control->_queuedIn != this)
            continue;
        // Cleared before validating, so a control that invalidates itself can queue again; _done
        // then sends it to the next pass.
        control->_queuedIn = nullptr;
        _done.insert(control.data());
        guarded([&] { control->validateNow(); });
    }
    _pass.clear();
    _position = 0;
    _done.clear();
    _validating = false;
}

} // namespace kit
