/*
 * Wraps the functions that make, refresh, reset and discard a cell; create must yield a cell,
 * while the other three do nothing when left empty. CellPool calls create when it has no released
 * cell to reuse, update from show, reset from release, and destroy just before its discard
 * function.
 */
#include "kit/lists/DisplayObjectRecycler.h"

#include "kit/display/DisplayObject.h"

#include <stdexcept>

namespace kit {

DisplayObjectRecycler::DisplayObjectRecycler(CreateFunction create, StateFunction update, StateFunction reset,
                                             DestroyFunction destroy)
    : _create(std::move(create)), _update(std::move(update)), _reset(std::move(reset)), _destroy(std::move(destroy))
{
}

std::shared_ptr<DisplayObjectRecycler> DisplayObjectRecycler::withFunction(CreateFunction create, StateFunction update,
                                                                           StateFunction reset, DestroyFunction destroy)
{
    return std::make_shared<DisplayObjectRecycler>(std::move(create), std::move(update), std::move(reset),
                                                   std::move(destroy));
}

DisplayObject* DisplayObjectRecycler::create() const
{
    // A missing create function and one that returns null end in the same exception, so callers
    // can use the result unchecked.
    DisplayObject* cell = _create ? _create() : nullptr;
    if (!cell)
        throw std::runtime_error("The cell recycler made no cell");
    return cell;
}

void DisplayObjectRecycler::update(DisplayObject& cell, const CellState& state) const
{
    // Calling an empty std::function would throw std::bad_function_call, hence the test here and
    // in the two functions below.
    if (_update)
        _update(cell, state);
}

void DisplayObjectRecycler::reset(DisplayObject& cell, const CellState& state) const
{
    if (_reset)
        _reset(cell, state);
}

void DisplayObjectRecycler::destroy(DisplayObject& cell) const
{
    if (_destroy)
        _destroy(cell);
}

} // namespace kit
