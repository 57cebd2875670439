#pragma once

#include <QPointer>
#include <functional>
#include <unordered_set>
#include <vector>

namespace kit {

class Control;

// The controls of one stage that wait for validation. One pass per frame validates them
// parents before children (by depth on the display list). A control invalidated during a
// pass is validated in the same pass when it comes later in that order and was not yet
// validated in it; otherwise it waits for the next pass, so a pass always ends.
class ValidationQueue {
public:
    // wake is called when the queue needs a pass (the stage starts its frame clock).
    explicit ValidationQueue(std::function<void()> wake);

    void add(Control* control);
    // Runs one pass.
    void validate();
    bool empty() const { return _next.empty(); }
    bool validating() const { return _validating; }
    int size() const { return static_cast<int>(_next.size()); }

private:
    struct Item {
        QPointer<Control> control;
        int depth = 0;
    };

    std::function<void()> _wake;
    std::vector<Item> _next;
    std::vector<Item> _pass;
    size_t _position = 0;
    std::unordered_set<const Control*> _done;
    bool _validating = false;
};

} // namespace kit
