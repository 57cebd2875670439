/*
 * Divides a table's width among its columns, keeps the header row, and turns header presses into
 * column resizing or sorting. Listeners on the column set drive updates: a CHANGE rebuilds header
 * and rows, while a column's RESIZE just asks for a new layout. Setters and handlers mark state
 * stale or invalid, and the layoutColumns and layoutHeader overrides do the work later. A divider
 * drag writes widths into the columns, whose RESIZE events then bring the new layout. The sorted
 * column is held weakly and looked up again in the current set when needed.
 */
#include "kit/lists/GridView.h"

#include "kit/core/Stage.h"
#include "kit/data/FlatCollectionEvent.h"
#include "kit/events/MouseEvent.h"
#include "kit/lists/ItemRenderer.h"
#include "kit/lists/SortOrderHeaderRenderer.h"

#include <algorithm>
#include <cmath>

namespace kit {
namespace {

// Unsized columns measure at least this wide when the grid measures itself.
constexpr double UNSIZED_MEASURED_WIDTH = 100;

} // namespace

GridView::GridView()
    : _headerPool([this](DisplayObject* cell) {
          // A cell may already have another parent or none, so it is removed only while the header
          // layer still holds it.
          if (cell->parent() == _headerLayer)
              _headerLayer->removeChild(cell);
          cell->deleteLater();
      })
{
    // Both recyclers start non-null and their setters replace null with a default, so the code
    // below uses them unchecked.
    _cellRendererRecycler = defaultCellRecycler();
    _headerRendererRecycler = defaultHeaderRecycler();
    _headerLayer = new Sprite;
    addRawChild(_headerLayer, RawLayer::Above);
    _headerLayer->addEventListener(MouseEvent::MOUSE_DOWN, this, &GridView::onHeaderMouseDown);
    _headerLayer->addEventListener(MouseEvent::CLICK, this, &GridView::onHeaderClick);
    _headerLayer->addEventListener(MouseEvent::MOUSE_MOVE, this, &GridView::onHeaderMouseMove);
}

GridView::~GridView()
{
    // The listener lambdas capture this, and the column set is shared, so it can outlive the grid.
    _columnListeners.clear();
    _dragListeners.clear();
}

void GridView::set_columns(std::shared_ptr<GridViewColumns> columns)
{
    if (columns == _columns)
        return;
    _columns = std::move(columns);
    listenToColumns();
    columnsChanged();
}

void GridView::listenToColumns()
{
    // Registers from scratch each time, so columns added to the set are heard and removed ones no
    // longer are. Null entries are allowed and skipped.
    _columnListeners.clear();
    if (!_columns)
        return;
    _columnListeners.add(_columns.get(), Event::CHANGE, [this](Event&) {
        listenToColumns();
        columnsChanged();
    });
    for (const GridViewColumnPtr& c : *_columns) {
        if (!c)
            continue;
        _columnListeners.add(c.get(), Event::CHANGE, [this](Event&) { columnsChanged(); });
        _columnListeners.add(c.get(), Event::RESIZE, [this](Event&) { setInvalid(InvalidationFlag::LAYOUT); });
    }
}

void GridView::columnsChanged()
{
    // A column set without the sorted column shows no order; the collection keeps its sort.
    if (sortedColumn() < 0)
        _sortedBy.reset();
    // There is one header cell per column, in column order, so any change to the set means
    // building the row again in layoutHeader.
    _headerStale = true;
    resetRows();
}

RecyclerPtr GridView::defaultCellRecycler()
{
    return DisplayObjectRecycler::withClass<ItemRenderer>();
}

RecyclerPtr GridView::defaultHeaderRecycler()
{
    return DisplayObjectRecycler::withFunction([] {
        auto* header = new SortOrderHeaderRenderer;
        header->set_variant(CHILD_VARIANT_HEADER_RENDERER);
        return static_cast<DisplayObject*>(header);
    });
}

void GridView::set_cellRendererRecycler(RecyclerPtr recycler)
{
    // Null turns into the default before the comparison, so the member itself never becomes null.
    if (!recycler)
        recycler = defaultCellRecycler();
    if (recycler == _cellRendererRecycler)
        return;
    _cellRendererRecycler = std::move(recycler);
    resetRows();
}

void GridView::set_headerRendererRecycler(RecyclerPtr recycler)
{
    if (!recycler)
        recycler = defaultHeaderRecycler();
    if (recycler == _headerRendererRecycler)
        return;
    _headerRendererRecycler = std::move(recycler);
    // Only the header cells are remade; the rows keep theirs.
    _headerStale = true;
    setInvalid(InvalidationFlag::LAYOUT);
}

DisplayObject* GridView::headerCellAt(int index) const
{
    return index >= 0 && index < static_cast<int>(_header.cells.size()) ? _header.cells[index] : nullptr;
}

// Null without a column set, and also for a null entry in it, so callers check the result before
// using it.
GridViewColumn* GridView::column(int index) const
{
    return _columns ? _columns->get(index).get() : nullptr;
}

int GridView::columnCount() const
{
    return _columns ? _columns->length() : 0;
}

RecyclerPtr GridView::cellRecycler(int index) const
{
    const GridViewColumn* c = column(index);
    // A column's own recycler wins over the grid's.
    if (c && c->cellRendererRecycler())
        return c->cellRendererRecycler();
    return _cellRendererRecycler;
}

QString GridView::cellText(const std::any& item, int index) const
{
    const GridViewColumn* c = column(index);
    return c ? c->textOf(item) : QString();
}

void GridView::cellNeedsWidth(int index, double width)
{
    // The least width only grows here. Once it has reached what the cells ask for, further calls
    // change nothing and so send no more RESIZE events.
    if (_columns && index >= 0 && index < _columns->length()) {
        const GridViewColumnPtr& c = _columns->get(index);
        if (c && c->minWidth() < width)
            c->set_minWidth(width);
    }
}

// Works in passes: add up the sized columns, shrink them if the unsized ones would fall below
// their least widths, share out the rest, then hand the rounding remainder to the last unsized
// column. x and w end up with one entry per column, and both are empty without columns.
void GridView::layoutColumns(double viewportWidth, std::vector<double>& x, std::vector<double>& w) const
{
    const int n = columnCount();
    x.assign(static_cast<size_t>(n), 0.0);
    w.assign(static_cast<size_t>(n), 0.0);
    double fixed = 0;
    int unsized = 0;
    for (int i = 0; i < n; ++i) {
        const GridViewColumn* c = column(i);
        if (c && c->width()) {
            w[i] = std::max(*c->width(), c->minWidth());
            fixed += w[i];
        } else {
            ++unsized;
        }
    }
    // The sized columns give way, down to their own least widths, before a shared column
    // gets less than its least width and the last columns run out of the grid.
    double unsizedLeast = 0;
    double sizedLeast = 0;
    for (int i = 0; i < n; ++i) {
        const GridViewColumn* c = column(i);
        (c && c->width() ? sizedLeast : unsizedLeast) += c ? c->minWidth() : 0.0;
    }
    // Example: a viewport of 300, sized columns of 200 and 150 with least widths of 50, and an
    // unsized one with 40. The sized ones may take 260 of their 350, so excess is 90.
    const double excess = fixed - std::max(viewportWidth - unsizedLeast, sizedLeast);
    if (unsized > 0 && excess > 0 && fixed > sizedLeast) {
        const double giving = fixed - sizedLeast;
        // Each sized column gives in proportion to its slack above its least width, so none drops
        // below it. In the example the slacks are 150 and 100 of 250: the columns lose 54 and 36
        // and become 146 and 114, leaving 40 for the unsized one.
        for (int i = 0; i < n; ++i) {
            const GridViewColumn* c = column(i);
            if (c && c->width())
                w[i] -= excess * (w[i] - c->minWidth()) / giving;
        }
        fixed -= excess;
    }
    // Clamped at 0 for sized columns that fill or exceed the viewport; the unsized ones then fall
    // back to their least widths.
    const double share = unsized > 0 ? std::max(0.0, viewportWidth - fixed) / unsized : 0;
    double left = 0;
    for (int i = 0; i < n; ++i) {
        const GridViewColumn* c = column(i);
        if (!c || !c->width())
            w[i] = std::max(std::floor(share), c ? c->minWidth() : 0.0);
        x[i] = left;
        left += w[i];
    }
    // Whole pixels for the shared columns; the last of them takes the rounding's rest.
    for (int i = n - 1; i >= 0 && unsized > 0; --i) {
        const GridViewColumn* c = column(i);
        if (c && c->width())
            continue;
        // Three unsized columns in 100 pixels get 33 each, and the last one becomes 34. Columns to
        // its right move along by the same amount. When least widths already fill the viewport,
        // there is no rest to give.
        const double rest = viewportWidth - left;
        if (rest > 0) {
            w[i] += rest;
            for (int j = i + 1; j < n; ++j)
                x[j] += rest;
        }
        break;
    }
}

// Needs no viewport: a width of 50 with a least width of 80 counts as 80, and an unsized column
// with a least width of 10 counts as 100.
double GridView::measureContentWidth() const
{
    double width = 0;
    for (int i = 0; i < columnCount(); ++i) {
        const GridViewColumn* c = column(i);
        width += c && c->width() ? std::max(*c->width(), c->minWidth())
                                 : std::max(UNSIZED_MEASURED_WIDTH, c ? c->minWidth() : 0.0);
    }
    return width;
}

double GridView::layoutHeader(double width, const std::vector<double>& x, const std::vector<double>& w)
{
    Q_UNUSED(width);
    if (_headerStale) {
        // The old cells go back to the pool before new ones are requested from it.
        _header.release(_headerPool);
        _headerStale = false;
        _headerMeasured = false;
        for (int i = 0; i < columnCount(); ++i)
            _header.add(_headerPool, _headerRendererRecycler, _headerLayer, headerState(i));
        _headerPool.flush();
    }
    // Measured again when the columns got other widths than at the last validation.
    double height = headerHeight();
    if (!_headerMeasured || w != columnWidths()) {
        _headerMeasured = true;
        height = _header.measure(w);
    }
    // The layer carries the padding, so the cells are placed from 0 inside it.
    _headerLayer->setPosition(paddingLeft(), paddingTop());
    _header.place(0, x);
    return height;
}

CellState GridView::headerState(int index) const
{
    CellState state;
    // Reads the set directly, so a column set must exist; the entry itself may be null. The data
    // is the shared pointer, not the raw column.
    state.data = _columns->get(index);
    state.text = column(index) ? column(index)->headerText() : QString();
    state.rowIndex = -1;
    state.columnIndex = index;
    state.enabled = enabled();
    const GridViewColumnPtr sortedBy = _sortedBy.lock();
    state.sortOrder = sortedBy && sortedBy.get() == column(index) ? _sortOrder : SortOrder::None;
    return state;
}

void GridView::dataProviderChanged()
{
    // A new collection was not sorted through this header, so the old mark would be wrong.
    forgetSortedColumn();
}

void GridView::collectionChanged(const FlatCollectionEvent& event)
{
    // Sorted by someone else: the header no longer tells the order.
    if (!_sorting && event.type() == FlatCollectionEvent::SORT_CHANGE)
        forgetSortedColumn();
}

// Searches by identity instead of storing an index, so the answer stays right when columns move or
// the set is swapped. A destroyed column gives -1.
int GridView::sortedColumn() const
{
    const GridViewColumnPtr sortedBy = _sortedBy.lock();
    if (!sortedBy || !_columns)
        return -1;
    for (int i = 0; i < _columns->length(); ++i) {
        if (_columns->get(i) == sortedBy)
            return i;
    }
    return -1;
}

void GridView::forgetSortedColumn()
{
    // Without a remembered column there is no mark to remove, which spares a header rebuild.
    if (_sortedBy.expired())
        return;
    _sortedBy.reset();
    _headerStale = true;
    setInvalid(InvalidationFlag::LAYOUT);
}

void GridView::onHeaderClick(MouseEvent& event)
{
    if (!_sortableColumns || _pressedDivider || !dataProvider())
        return;
    // The target may lie deep inside a header cell, so climb to the layer's direct child. A click
    // on the layer itself climbs to null and matches no cell.
    const DisplayObject* object = dynamic_cast<DisplayObject*>(event.target());
    while (object && object->parent() != _headerLayer)
        object = object->parent();
    const auto it = std::find(_header.cells.begin(), _header.cells.end(), object);
    if (it == _header.cells.end())
        return;
    const int index = static_cast<int>(it - _header.cells.begin());
    const GridViewColumnPtr c = _columns->get(index);
    // Clicks on one column go ascending, descending, ascending; another column starts ascending
    // again.
    const SortOrder order =
        index == sortedColumn() && _sortOrder == SortOrder::Ascending ? SortOrder::Descending : SortOrder::Ascending;
    // While the flag is set, collectionChanged ignores SORT_CHANGE, so the grid's own sort does
    // not wipe the mark. It must be cleared straight after, or sorts made elsewhere would go
    // unnoticed.
    _sorting = true;
    const bool sorted = c && c->sortIn(*dataProvider(), order);
    _sorting = false;
    if (!sorted)
        return;
    _sortedBy = c;
    _sortOrder = order;
    // All cells are refreshed in place, because the previously sorted one must lose its mark too.
    for (size_t i = 0; i < _header.cells.size(); ++i) {
        _header.states[i] = headerState(static_cast<int>(i));
        _headerPool.show(_header.cells[i], _header.states[i]);
    }
    // A changed mark may change a cell's height even though the column widths stay the same.
    _headerMeasured = false;
    setInvalid(InvalidationFlag::LAYOUT);
}

int GridView::dividerAt(double localX) const
{
    const std::vector<double>& x = columnPositions();
    const std::vector<double>& w = columnWidths();
    const int n = static_cast<int>(std::min(x.size(), w.size()));
    // Stops before the last column, whose right edge has no neighbour to trade width with. With
    // widths of 100 and 50, a local x from 96 to 104 gives 0.
    for (int i = 0; i + 1 < n; ++i) {
        if (std::abs(localX - (x[i] + w[i])) <= DIVIDER_GRIP)
            return i;
    }
    return -1;
}

void GridView::onHeaderMouseMove(MouseEvent& event)
{
    // The resize pointer over a divider shows that it can be dragged.
    const bool overDivider = _resizableColumns &&
        dividerAt(_headerLayer->globalToLocal(Point{event.stageX(), event.stageY()}).x) >= 0;
    _headerLayer->set_pointerShape(overDivider ? std::optional(Qt::SplitHCursor) : std::nullopt);
}

void GridView::onHeaderMouseDown(MouseEvent& event)
{
    // Reset on the next press rather than on release, because the click that follows a drag must
    // still find it set and not sort.
    _pressedDivider = false;
    if (!_resizableColumns || !stage())
        return;
    const int i = dividerAt(_headerLayer->globalToLocal(Point{event.stageX(), event.stageY()}).x);
    if (i < 0)
        return;
    _pressedDivider = true;
    _drag = Drag{i, event.stageX(), columnWidths()[i], column(i + 1) ? column(i + 1)->width() : std::nullopt,
                 column(i) && column(i)->width().has_value()};
    // Listens on the stage so that the drag goes on when the pointer leaves the header.
    _dragListeners.add(stage(), MouseEvent::MOUSE_MOVE,
                       [this](Event& e) { dragDivider(static_cast<MouseEvent&>(e).stageX()); });
    _dragListeners.add(stage(), MouseEvent::MOUSE_UP, [this](Event&) { endDrag(); });
    event.stopPropagation();
}

void GridView::dragDivider(double stageX)
{
    GridViewColumn* left = column(_drag.column);
    GridViewColumn* right = column(_drag.column + 1);
    if (!left || !right)
        return endDrag();
    // Measured from the start of the drag, not from the last move, so clamped moves do not add up.
    // With starting widths of 120 and 80 and a least width of 10, a move of 100 is cut to 70,
    // giving 190 and 10.
    double dx = stageX - _drag.startX;
    // Neither column narrower than its least width.
    dx = std::max(dx, left->minWidth() - _drag.leftWidth);
    if (_drag.rightWidth)
        dx = std::min(dx, *_drag.rightWidth - right->minWidth());
    if (_drag.rightWidth)
        right->set_width(*_drag.rightWidth - dx);
    // A column without width takes what the others leave; it only gets one when its right
    // neighbour has none either.
    if (_drag.leftSized || !_drag.rightWidth)
        left->set_width(_drag.leftWidth + dx);
}

void GridView::endDrag()
{
    _dragListeners.clear();
    _drag = Drag{};
}

void GridView::dispose()
{
    if (disposed())
        return;
    // Listeners go first, then the header cells return to their pool before it is cleared, and the
    // base class is disposed last.
    endDrag();
    _columnListeners.clear();
    _header.release(_headerPool);
    _headerPool.clear();
    VirtualRowsView::dispose();
}

} // namespace kit
