#pragma once

#include "kit/data/ArrayCollection.h"
#include "kit/events/EventDispatcher.h"
#include "kit/lists/DisplayObjectRecycler.h"
#include "kit/lists/ItemToText.h"

#include <functional>
#include <memory>
#include <optional>

namespace kit {

// One column of a GridView: its header text, the text of its cells (itemToText of the
// row's item), its width in pixels (none: it shares the width the sized columns leave) and
// the recycler of its cells (none: the grid's default cells).
//
// Dispatches "change" when what its cells show changes and "resize" when its width does.
class GridViewColumn : public EventDispatcher {
public:
    explicit GridViewColumn(QString headerText = {}, ItemToTextFunction itemToText = {},
                            std::optional<double> width = std::nullopt);

    const QString& headerText() const { return _headerText; }
    void set_headerText(const QString& value);
    // Null gives every cell the empty text.
    const ItemToTextFunction& itemToText() const { return _itemToText; }
    void set_itemToText(ItemToTextFunction value);
    QString textOf(const std::any& item) const { return _itemToText ? _itemToText(item) : QString(); }

    const std::optional<double>& width() const { return _width; }
    void set_width(std::optional<double> value);
    // The least width the grid gives the column, also when the user drags its divider.
    double minWidth() const { return _minWidth; }
    void set_minWidth(double value);

    const RecyclerPtr& cellRendererRecycler() const { return _cellRendererRecycler; }
    void set_cellRendererRecycler(RecyclerPtr value);

    // How the rows sort by this column when the grid lets the user sort by a click on its
    // header (GridView::sortableColumns): negative when the first item goes first, 0 when
    // equal. The grid's collection must be an ArrayCollection<T>. Null: not sortable.
    template <typename T>
    void set_sortCompareFunction(std::function<int(const T&, const T&)> compare)
    {
        if (!compare) {
            _sorter = {};
            return;
        }
        _sorter = [compare = std::move(compare)](ICollection& collection, SortOrder order) {
            auto* typed = dynamic_cast<ArrayCollection<T>*>(&collection);
            if (!typed)
                return false;
            if (order == SortOrder::Descending)
                typed->set_sortCompareFunction([compare](const T& a, const T& b) { return compare(b, a); });
            else
                typed->set_sortCompareFunction(compare);
            return true;
        };
    }
    bool sortable() const { return static_cast<bool>(_sorter); }
    // Sorts collection by this column in order; false when the column cannot (not sortable,
    // or a collection of another item type).
    bool sortIn(ICollection& collection, SortOrder order) const;

private:
    QString _headerText;
    ItemToTextFunction _itemToText;
    std::optional<double> _width;
    double _minWidth = 10;
    RecyclerPtr _cellRendererRecycler;
    std::function<bool(ICollection&, SortOrder)> _sorter;
};

using GridViewColumnPtr = std::shared_ptr<GridViewColumn>;
// The column set of a grid.
using GridViewColumns = ArrayCollection<GridViewColumnPtr>;

} // namespace kit
