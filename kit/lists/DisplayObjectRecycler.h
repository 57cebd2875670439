#pragma once

#include "kit/lists/CellState.h"

#include <functional>
#include <memory>

namespace kit {

class DisplayObject;

// How a list, grid or tab bar makes, refreshes and discards its cells. Cells are reused
// across rows: `update` runs when a cell shows a row (again), `reset` before it stops
// showing one (cells cancel their pending work there, such as picture requests), and
// `destroy` when the view discards the cell for good (cells remove their listeners there);
// the view then deletes it. Any of update, reset and destroy may be left out.
//
// Views tell cells apart by the recycler that made them, so a recycler is shared by
// pointer: one recycler object per kind of cell.
class DisplayObjectRecycler {
public:
    using CreateFunction = std::function<DisplayObject*()>;
    using StateFunction = std::function<void(DisplayObject&, const CellState&)>;
    using DestroyFunction = std::function<void(DisplayObject&)>;

    DisplayObjectRecycler(CreateFunction create, StateFunction update, StateFunction reset, DestroyFunction destroy);

    // A recycler of cells made with `new T()`.
    template <typename T>
    static std::shared_ptr<DisplayObjectRecycler> withClass()
    {
        return withFunction([] { return static_cast<DisplayObject*>(new T()); });
    }

    static std::shared_ptr<DisplayObjectRecycler> withFunction(CreateFunction create, StateFunction update = {},
                                                               StateFunction reset = {}, DestroyFunction destroy = {});

    // Typed form: withFunction<Cell>([] { return new Cell; }, [](Cell& c, const CellState& s) {...}).
    template <typename T>
    static std::shared_ptr<DisplayObjectRecycler>
    withFunction(std::function<T*()> create, std::function<void(T&, const CellState&)> update = {},
                 std::function<void(T&, const CellState&)> reset = {}, std::function<void(T&)> destroy = {})
    {
        return withFunction(CreateFunction([create = std::move(create)]() -> DisplayObject* { return create(); }),
                            typed(std::move(update)), typed(std::move(reset)),
                            destroy ? DestroyFunction([destroy = std::move(destroy)](DisplayObject& cell) {
                                destroy(dynamic_cast<T&>(cell));
                            })
                                    : DestroyFunction());
    }

    // Throws std::runtime_error when the create function makes nothing.
    DisplayObject* create() const;
    void update(DisplayObject& cell, const CellState& state) const;
    void reset(DisplayObject& cell, const CellState& state) const;
    void destroy(DisplayObject& cell) const;
    bool hasUpdate() const { return static_cast<bool>(_update); }

private:
    template <typename T>
    static StateFunction typed(std::function<void(T&, const CellState&)> fn)
    {
        if (!fn)
            return {};
        return [fn = std::move(fn)](DisplayObject& cell, const CellState& state) { fn(dynamic_cast<T&>(cell), state); };
    }

    CreateFunction _create;
    StateFunction _update;
    StateFunction _reset;
    DestroyFunction _destroy;
};

using RecyclerPtr = std::shared_ptr<DisplayObjectRecycler>;

} // namespace kit
