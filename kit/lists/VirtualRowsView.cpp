/*
 * Shows a collection through cells that exist just for the rows in the viewport. Setters and
 * collection events change the state and mark it invalid; update() then runs layoutOnce(), which
 * settles the column widths, and layoutRows(), which creates, measures and places rows. _rows maps
 * row indexes to cells and _heights knows the height or estimate of each row, so both have to be
 * renumbered together when the collection changes. Scrolling sets _scrollY, and the layout brings
 * it within the range that the measured heights allow.
 */
#include "kit/lists/VirtualRowsView.h"

#include "kit/controls/Label.h"
#include "kit/controls/ScrollBar.h"
#include "kit/data/FlatCollectionEvent.h"
#include "kit/data/ICollection.h"
#include "kit/events/FocusEvent.h"
#include "kit/events/Keyboard.h"
#include "kit/events/KeyboardEvent.h"
#include "kit/events/MouseEvent.h"
#include "kit/lists/IItemRenderer.h"
#include "kit/lists/RowsLayer.h"
#include "kit/core/Stage.h"
#include "kit/display/Shape.h"
#include "kit/theme/Theme.h"

#include <QApplication>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kit {
namespace {

// Addresses rather than copies, so the table does not depend on these strings being constructed
// first. These are the types that onCollectionChange() and ListSelection::follow() tell apart.
const QString* const ROW_VIEW_COLLECTION_EVENTS[] = {&FlatCollectionEvent::ADD_ITEM,     &FlatCollectionEvent::REMOVE_ITEM,
                                            &FlatCollectionEvent::REPLACE_ITEM, &FlatCollectionEvent::REMOVE_ALL,
                                            &FlatCollectionEvent::RESET,        &FlatCollectionEvent::SORT_CHANGE,
                                            &FlatCollectionEvent::FILTER_CHANGE};

} // namespace

VirtualRowsView::VirtualRowsView()
    : _bar(new ScrollBar), _pool([this](DisplayObject* cell) {
          // Reads _rowsLayer when it runs, not when the pool is built, which is before the layer
          // exists.
          if (cell->parent() == _rowsLayer)
              _rowsLayer->removeChild(cell);
          // Later: the cell may be the one dispatching the event that discarded it.
          cell->deleteLater();
      })
{
    _rowsLayer = new RowsLayer;
    addRawChild(_rowsLayer, RawLayer::Above);
    _bar->set_visible(false);
    addRawChild(_bar, RawLayer::Above);
    // update() hands _scrollY back to the bar. An equal value coming back from it ends in
    // set_scrollY() without a new event, so the two do not drive each other in circles.
    _bar->addEventListener(Event::CHANGE, [this](Event&) { set_scrollY(_bar->value()); });
    _rowsLayer->addEventListener(MouseEvent::CLICK, this, &VirtualRowsView::onClick);
    _rowsLayer->addEventListener(MouseEvent::MOUSE_OVER, [this](Event& e) {
        // Over empty space or a target that is no display object the row is -1, which takes the
        // hover off.
        setHoveredRow(rowOfCell(dynamic_cast<DisplayObject*>(e.target())));
    });
    _rowsLayer->addEventListener(MouseEvent::ROLL_OUT, [this](Event&) { setHoveredRow(-1); });
    addEventListener(MouseEvent::MOUSE_WHEEL, this, &VirtualRowsView::onWheel);
    addEventListener(KeyboardEvent::KEY_DOWN, this, &VirtualRowsView::onKeyDown);
    // A control of a row that takes the focus (Tab into a row cut off at an edge of the
    // view) brings its row into view, so that it and its ring are seen.
    addEventListener(FocusEvent::FOCUS_IN, [this](Event& e) {
        const int row = rowOfCell(dynamic_cast<DisplayObject*>(e.target()));
        if (row >= 0)
            scrollToIndex(row);
    });
    set_focusEnabled(true);
}

VirtualRowsView::~VirtualRowsView()
{
    // The collection is shared and may outlive the view, while its listeners capture this.
    _providerListeners.clear();
}

void VirtualRowsView::set_dataProvider(std::shared_ptr<ICollection> collection)
{
    if (collection == _dataProvider)
        return;
    for (auto& [index, row] : _rows)
        row.release(_pool);
    _rows.clear();
    _providerListeners.clear();
    _dataProvider = std::move(collection);
    listenToProvider();
    _heights.reset(_dataProvider ? _dataProvider->length() : 0);
    // An estimate of 0 means that no height is known yet; layoutRows() then takes the first row it
    // measures as the estimate.
    _heights.set_estimate(0);
    _scrollY = 0;
    _anchorRow = -1;
    setInvalid(InvalidationFlag::DATA);
    dataProviderChanged();
    // Comes last because the change event runs listeners, which then find the new collection and
    // its row count in place.
    const int before = _selection.index();
    if (_selection.clear())
        selectionChanged(before);
}

void VirtualRowsView::listenToProvider()
{
    if (!_dataProvider)
        return;
    for (const QString* type : ROW_VIEW_COLLECTION_EVENTS) {
        // The cast is unchecked, so a collection has to send these types as FlatCollectionEvent
        // objects.
        _providerListeners.add(_dataProvider.get(), *type,
                               [this](Event& e) { onCollectionChange(static_cast<FlatCollectionEvent&>(e)); });
    }
}

void VirtualRowsView::onCollectionChange(const FlatCollectionEvent& event)
{
    const QString& type = event.type();
    const int at = event.index();
    if (type == FlatCollectionEvent::ADD_ITEM) {
        _heights.insert(at);
        // Rows from the new one on keep their cells and move down by one index, which leaves a
        // free key for the new row.
        shiftRows(at, 1);
    } else if (type == FlatCollectionEvent::REMOVE_ITEM) {
        // The removed row has to leave the map before the shift, because the row after it takes
        // over its index.
        if (const auto it = _rows.find(at); it != _rows.end()) {
            it->second.release(_pool);
            _rows.erase(it);
        }
        _heights.remove(at);
        shiftRows(at + 1, -1);
    } else if (type == FlatCollectionEvent::REPLACE_ITEM) {
        // Another item: its cells are reset before they show it.
        if (const auto it = _rows.find(at); it != _rows.end()) {
            it->second.release(_pool);
            _rows.erase(it);
        }
    } else {
        // Sorted or filtered: the same kind of rows; reset: maybe other rows altogether,
        // measured afresh from the row at the top.
        const bool otherItems = type == FlatCollectionEvent::RESET || type == FlatCollectionEvent::REMOVE_ALL;
        // Has to run before the heights are reset, as it works out the top row from the old
        // offsets. A sort or filter keeps the estimate, so the scroll offset stays usable without
        // an anchor.
        if (otherItems)
            rememberAnchor();
        for (auto& [index, row] : _rows)
            row.release(_pool);
        _rows.clear();
        _heights.reset(_dataProvider->length());
        if (otherItems)
            _heights.set_estimate(0);
    }
    _restateAll = true; // row indexes and selected flags moved
    setInvalid(InvalidationFlag::DATA);
    collectionChanged(event);
    // The selection follows after the rows were renumbered, since selectionChanged() looks them up
    // by index. collectionChanged() above still runs with the old selection.
    const int before = _selection.index();
    if (_selection.follow(*_dataProvider, event))
        selectionChanged(before);
}

void VirtualRowsView::shiftRows(int from, int by)
{
    std::map<int, Row> shifted;
    // emplace() does not overwrite, so the target index has to be free. With rows 2 to 5 shown and
    // row 3 removed, rows 4 and 5 become 3 and 4.
    for (auto& [index, row] : _rows)
        shifted.emplace(index >= from ? index + by : index, std::move(row));
    _rows = std::move(shifted);
}

// Governs clicks and keys; code can still select through set_selectedIndex(), and a present
// selection stays.
void VirtualRowsView::set_selectable(bool value)
{
    _selectable = value;
}

void VirtualRowsView::set_selectedIndex(int index)
{
    const int before = _selection.index();
    if (_selection.select(_dataProvider.get(), index))
        selectionChanged(before);
}

void VirtualRowsView::set_selectedItem(const std::any& item)
{
    const int before = _selection.index();
    if (_selection.selectItem(_dataProvider.get(), item))
        selectionChanged(before);
}

void VirtualRowsView::selectionChanged(int before)
{
    // The row losing the selection and the one gaining it both need a new state. An index of -1 or
    // of a row without cells is not in the map and is skipped.
    for (const int index : {before, _selection.index()}) {
        if (const auto it = _rows.find(index); it != _rows.end())
            it->second.stale = true;
    }
    setInvalid(InvalidationFlag::SELECTION);
    dispatchEvent(Event::CHANGE);
}

void VirtualRowsView::set_scrollY(double value)
{
    // Only the lower bound is applied here. The upper one depends on heights still to be measured,
    // so layoutRows() applies it.
    value = std::max(0.0, value);
    if (value == _scrollY)
        return;
    _scrollY = value;
    // A scroll asked for wins over keeping the top row of a reset in place.
    _anchorRow = -1;
    setInvalid(InvalidationFlag::SCROLL);
    dispatchEvent(SCROLL);
}

void VirtualRowsView::set_emptyText(std::function<QString()> text)
{
    _emptyText = std::move(text);
    // The label is created with the first text, so a view without one does not carry it. The
    // function is kept and asked again at each layout while the collection is empty, which lets
    // its text change.
    if (!_emptyLabel && _emptyText) {
        _emptyLabel = new Label;
        _emptyLabel->set_wordWrap(true);
        _emptyLabel->set_visible(false);
        addRawChild(_emptyLabel, RawLayer::Above);
    }
    setInvalid(InvalidationFlag::DATA);
}

void VirtualRowsView::set_emptyText(const QString& text)
{
    // An empty string becomes an empty function, which hides a label that already exists.
    set_emptyText(text.isEmpty() ? std::function<QString()>() : [text] { return text; });
}

void VirtualRowsView::showEmptyText(double left, double top, double width)
{
    if (!_emptyLabel)
        return;
    const bool empty = !_dataProvider || _dataProvider->length() == 0;
    const QString text = empty && _emptyText ? _emptyText() : QString();
    _emptyLabel->set_visible(!text.isEmpty());
    if (text.isEmpty())
        return;
    // Inset like a cell's text, within the rows' area below the header.
    constexpr double INSET = 12;
    _emptyLabel->set_text(text);
    _emptyLabel->set_width(std::max(0.0, width - 2 * INSET));
    _emptyLabel->setPosition(left + INSET, top + INSET);
    _emptyLabel->validateNow();
}

void VirtualRowsView::setPadding(double value)
{
    set_paddingTop(value);
    set_paddingRight(value);
    set_paddingBottom(value);
    set_paddingLeft(value);
}

// Scrolls by the least amount that shows the row. With a viewport of 100 at offset 0, a row from
// 120 to 140 gives offset 40; a row already wholly in view changes nothing.
void VirtualRowsView::scrollToIndex(int index)
{
    if (index < 0 || index >= _heights.count())
        return;
    const double top = _heights.offsetOf(index);
    const double bottom = top + _heights.heightOf(index);
    if (top < _scrollY)
        set_scrollY(top);
    else if (bottom > _scrollY + _viewportHeight)
        set_scrollY(bottom - _viewportHeight);
}

DisplayObject* VirtualRowsView::cellAt(int row, int column) const
{
    const auto it = _rows.find(row);
    if (it == _rows.end() || column < 0 || column >= static_cast<int>(it->second.cells.size()))
        return nullptr;
    return it->second.cells[column];
}

void VirtualRowsView::set_enabled(bool value)
{
    Control::set_enabled(value);
    // Cells learn of the enabled flag through their CellState, so the shown ones have to be stated
    // again.
    refreshRows();
}

void VirtualRowsView::dispose()
{
    if (disposed())
        return;
    _providerListeners.clear();
    // The rows hand their cells to the pool before it is cleared, and the pool's callback works
    // with _rowsLayer, so both steps come before Control::dispose().
    for (auto& [index, row] : _rows)
        row.release(_pool);
    _rows.clear();
    _pool.clear();
    Control::dispose();
}

// By default one column takes the whole width. x and w hold the left edge and width of the columns
// and are filled to the same length.
void VirtualRowsView::layoutColumns(double viewportWidth, std::vector<double>& x, std::vector<double>& w) const
{
    x.assign(1, 0.0);
    w.assign(1, viewportWidth);
}

double VirtualRowsView::layoutHeader(double, const std::vector<double>&, const std::vector<double>&)
{
    return 0;
}

// For changes after which the present cells no longer serve, such as another recycler. The anchor
// is taken first, while the old heights still tell which row is at the top.
void VirtualRowsView::resetRows()
{
    rememberAnchor();
    for (auto& [index, row] : _rows)
        row.release(_pool);
    _rows.clear();
    _remeasureAll = true;
    setInvalid(InvalidationFlag::LAYOUT);
}

// Keeps the cells and gives them a new state at the next layout, which costs less than
// resetRows().
void VirtualRowsView::refreshRows()
{
    _restateAll = true;
    setInvalid(InvalidationFlag::DATA);
}

// Both bounds are inclusive, so a last below first releases all rows.
void VirtualRowsView::releaseRowsOutside(int first, int last)
{
    for (auto it = _rows.begin(); it != _rows.end();) {
        if (it->first < first || it->first > last) {
            it->second.release(_pool);
            it = _rows.erase(it);
        } else {
            ++it;
        }
    }
}

CellState VirtualRowsView::stateFor(int row, int column, const std::any& item) const
{
    CellState state;
    state.data = item;
    state.text = cellText(item, column);
    state.rowIndex = row;
    state.columnIndex = column;
    state.selected = row == _selection.index();
    state.enabled = enabled();
    return state;
}

VirtualRowsView::Row& VirtualRowsView::showRow(int index)
{
    // A row that is already shown comes back as it is, even when stale; the callers check that and
    // call restate(). The index has to be a valid one of the collection.
    if (const auto it = _rows.find(index); it != _rows.end())
        return it->second;
    Row& row = _rows[index];
    const std::any item = _dataProvider->itemAt(index);
    const int columns = columnCount();
    row.cells.reserve(static_cast<size_t>(columns));
    row.states.reserve(static_cast<size_t>(columns));
    for (int c = 0; c < columns; ++c)
        row.add(_pool, cellRecycler(c), _rowsLayer, stateFor(index, c, item));
    return row;
}

void VirtualRowsView::restate(int index, Row& row)
{
    const std::any item = _dataProvider->itemAt(index);
    for (size_t c = 0; c < row.cells.size(); ++c) {
        row.states[c] = stateFor(index, static_cast<int>(c), item);
        _pool.show(row.cells[c], row.states[c]);
    }
    row.stale = false;
    // The new text or data may need another height, so the row is measured again.
    row.measured = false;
}

double VirtualRowsView::measureRow(Row& row)
{
    row.measured = true;
    const double height = row.measure(_lastWidths);
    for (size_t c = 0; c < row.cells.size() && c < _lastWidths.size(); ++c) {
        const auto* cell = dynamic_cast<const Control*>(row.cells[c]);
        // A cell may insist on more width than its column has. The half pixel absorbs rounding: in
        // a column of 80, a minimum of 80.3 passes and 81 is reported to cellNeedsWidth().
        if (cell && cell->explicitMinWidth() && *cell->explicitMinWidth() > _lastWidths[c] + 0.5)
            cellNeedsWidth(static_cast<int>(c), *cell->explicitMinWidth());
    }
    return height;
}

void VirtualRowsView::rememberAnchor()
{
    // An anchor already held wins, since a second call before the next layout may meet heights
    // that were reset. Without an estimate there are no offsets to take one from.
    if (_anchorRow >= 0 || _heights.count() == 0 || _heights.estimate() <= 0)
        return;
    _anchorRow = _heights.rowAt(_scrollY);
    const double height = _heights.heightOf(_anchorRow);
    // The share of the row that lies above the view. With rows of 50 and offset 130, the anchor is
    // row 2 and the fraction 30 / 50 = 0.6.
    _anchorFraction = height > 0 ? (_scrollY - _heights.offsetOf(_anchorRow)) / height : 0;
}

void VirtualRowsView::measureAnchor(int n)
{
    // Keeps the row that was at the top there, measured afresh: its height becomes the
    // estimate of the rows not yet measured again.
    const int anchor = std::min(_anchorRow, n - 1);
    _anchorRow = -1;
    if (anchor < 0)
        return;
    Row& row = showRow(anchor);
    if (row.stale)
        restate(anchor, row);
    const double height = measureRow(row);
    // At least 1, because 0 would read as an unknown estimate and a row without height would leave
    // it unset.
    _heights.set_estimate(std::max(height, 1.0));
    _heights.setHeight(anchor, height);
    // Continuing with row 2 and fraction 0.6: if it now measures 80, the offset becomes 160 + 48 =
    // 208. Assigned directly, since set_scrollY() would dispatch an event and invalidate in the
    // middle of the layout.
    _scrollY = _heights.offsetOf(anchor) + _anchorFraction * height;
}

// Decides which rows are shown and places them. An infinite viewportHeight means the view takes
// its height from its rows; then rowLimit ends the loop and there is no scrolling.
void VirtualRowsView::layoutRows(double viewportHeight, int rowLimit)
{
    const int n = _dataProvider ? _dataProvider->length() : 0;
    // A safeguard for a count that differs from the collection's; offsets and rowAt() would
    // otherwise speak of other rows.
    if (_heights.count() != n)
        _heights.reset(n);
    if (_remeasureAll) {
        _heights.forgetMeasurements();
        _heights.set_estimate(0);
        for (auto& [index, row] : _rows)
            row.measured = false;
    }
    if (_restateAll) {
        for (auto& [index, row] : _rows)
            row.stale = true;
    }
    // Lowered before rows are measured, so a flag raised during measuring stays set for the next
    // update.
    _remeasureAll = _restateAll = false;
    // Without an anchor this changes nothing, and the first row measured in the loop below
    // supplies the estimate.
    if (n > 0 && _heights.estimate() <= 0)
        measureAnchor(n);
    _anchorRow = -1;
    const bool bounded = std::isfinite(viewportHeight);
    for (int pass = 0; pass < 2; ++pass) {
        _maxScrollY = bounded ? std::max(0.0, _heights.totalHeight() - viewportHeight) : 0;
        _scrollY = std::clamp(_scrollY, 0.0, _maxScrollY);
        if (n == 0)
            break;
        const bool estimated = _heights.estimate() > 0;
        // Without an estimate no offset can be turned into a row, so the pass starts at row 0.
        const int first = estimated ? _heights.rowAt(_scrollY) : 0;
        const int lastGuess = estimated && bounded ? _heights.rowAt(_scrollY + viewportHeight) : first;
        // Rows that have left the view give up their cells before new rows ask for some, so
        // scrolling can reuse them.
        releaseRowsOutside(first, std::max(first, lastGuess));
        // Zero or negative: with rows of 50 and offset 130, row 2 is first and starts at -30, its
        // upper part clipped.
        double y = _heights.offsetOf(first) - _scrollY;
        int index = first;
        for (; index < n && y < viewportHeight && index - first < rowLimit; ++index) {
            Row& row = showRow(index);
            if (row.stale)
                restate(index, row);
            if (!row.measured) {
                const double height = measureRow(row);
                // Set before the height is stored, so that the rows still unmeasured count at a
                // likely height from here on.
                if (_heights.estimate() <= 0)
                    _heights.set_estimate(std::max(height, 1.0));
                _heights.setHeight(index, height);
            }
            row.place(y, _columnX);
            y += _heights.heightOf(index);
        }
        // The range guessed above came from estimates. Rows that turned out taller fill the view
        // earlier, and those past the last one placed are let go.
        releaseRowsOutside(first, index - 1);
        // Measuring can shrink the content under the scroll position: lay out once more.
        if (!bounded || _scrollY <= std::max(0.0, _heights.totalHeight() - viewportHeight))
            break;
    }
    // Taken again, because the heights measured in the last pass changed the total; update()
    // decides on the scroll bar by it.
    _maxScrollY = bounded ? std::max(0.0, _heights.totalHeight() - viewportHeight) : 0;
    stackRowsInOrder();
    _pool.flush();
}

void VirtualRowsView::stackRowsInOrder()
{
    // Tab follows the display list: the shown rows' cells in row order, each row left to
    // right, whichever rows the recycled cells showed before.
    int at = 0;
    for (const auto& [index, row] : _rows) {
        for (DisplayObject* cell : row.cells) {
            // Moves a cell only when it is out of place, so a layout that changes nothing leaves
            // the display list alone. Children that are not cells end up behind these indexes.
            if (_rowsLayer->getChildIndex(cell) != at)
                _rowsLayer->setChildIndex(cell, at);
            ++at;
        }
    }
}

void VirtualRowsView::updateFocusRing()
{
    Control::updateFocusRing();
    // The mark depends on keyboard focus just as the ring does, so both are renewed together.
    placeCurrentRowMark();
}

void VirtualRowsView::placeCurrentRowMark()
{
    const Stage* s = stage();
    const int current = _selection.index();
    // The view itself has to hold the focus; while a control inside a cell has it, the mark is
    // hidden.
    const bool keys = s && s->focusFromKeyboard() && QApplication::focusWidget() == this;
    const bool shown = keys && current >= 0 && current < _heights.count() && _rows.count(current);
    if (!shown) {
        if (_currentRowMark)
            _currentRowMark->set_visible(false);
        return;
    }
    if (!_currentRowMark) {
        _currentRowMark = new Shape;
        // The mark lies over the row, and clicks have to reach the cell below it.
        _currentRowMark->set_mouseEnabled(false);
        // Among the cells, so that the rows' area clips it; the cells are stacked before it.
        _rowsLayer->addChild(_currentRowMark);
    }
    // A 2-pixel line just inside the row (the rows' area clips what lies outside it).
    constexpr double LINE = 2;
    const double top = _heights.offsetOf(current) - _scrollY;
    const double height = _heights.heightOf(current);
    Graphics& g = _currentRowMark->graphics();
    g.clear();
    g.lineStyle(LINE, Theme::currentRowColor());
    // The line is centred on its path, so the rectangle is inset by half of it: in a view 200 wide
    // it starts at 1 and is 198 wide, and the line covers 0 to 200.
    g.drawRect(LINE / 2, top + LINE / 2, std::max(0.0, _rowsLayer->viewportWidth() - LINE),
               std::max(0.0, height - LINE));
    _currentRowMark->set_visible(true);
}

// Runs one layout with barRoom kept free at the right. The widths have to be settled before
// layoutRows(), since measureRow() measures the cells against _lastWidths.
void VirtualRowsView::layoutOnce(double barRoom)
{
    const double left = paddingLeft();
    const double top = paddingTop();
    const double width = explicitWidth() ? this->width() : measureContentWidth() + left + paddingRight() + barRoom;
    const double innerWidth = std::max(0.0, width - left - paddingRight() - barRoom);
    std::vector<double> x;
    std::vector<double> w;
    layoutColumns(innerWidth, x, w);
    _headerHeight = layoutHeader(innerWidth, x, w);
    // Other widths can wrap texts differently, so the measured heights no longer count. The anchor
    // is taken before they are dropped, which keeps the top row in place while the view is
    // resized.
    if (w != _lastWidths) {
        _lastWidths = w;
        rememberAnchor();
        _remeasureAll = true;
    }
    _columnX = x;
    const double chrome = top + _headerHeight + paddingBottom();
    const double available =
        explicitHeight() ? std::max(0.0, height() - chrome) : std::numeric_limits<double>::infinity();
    layoutRows(available, explicitHeight() ? std::numeric_limits<int>::max() : UNSIZED_ROWS);
    // Without an explicit height the view is as tall as its first UNSIZED_ROWS rows, or as its
    // rows together when there are fewer.
    _viewportHeight = explicitHeight() ? available : _heights.offsetOf(std::min(_heights.count(), UNSIZED_ROWS));
    _rowsLayer->setPosition(left, top + _headerHeight);
    _rowsLayer->setViewport(innerWidth, _viewportHeight);
    showEmptyText(left, top + _headerHeight, innerWidth);
    saveMeasurements(width, chrome + _viewportHeight);
}

void VirtualRowsView::update()
{
    // The bar's width goes into the layout, so it has to be valid first.
    _bar->validateNow();
    const double barWidth = _bar->width();
    // The bar of the last pass is the first guess; a fixed bar that turns out wrong (the
    // rows measured taller or shorter than estimated) means one more pass.
    bool barShown = _bar->visible();
    for (int pass = 0; pass < 2; ++pass) {
        layoutOnce(barShown && fixedScrollBars() ? barWidth : 0);
        const bool needed = _maxScrollY > 0;
        // A bar that takes no room from the rows cannot make the layout wrong, so a second pass is
        // made for fixed bars alone.
        const bool again = needed != barShown && fixedScrollBars();
        barShown = needed;
        if (!again)
            break;
    }
    _bar->set_visible(barShown);
    if (barShown) {
        _bar->setPosition(width() - paddingRight() - barWidth, paddingTop() + _headerHeight);
        _bar->set_height(_viewportHeight);
        // The range comes before the value, which may lie outside the old range.
        _bar->setRange(0, _maxScrollY);
        _bar->set_page(_viewportHeight);
        _bar->set_value(_scrollY);
    }
    placeCurrentRowMark();
    Control::update();
}

// Climbs from a nested object to the direct child of the rows layer and searches the shown rows
// for it. Null, the header, the scroll bar and the row mark give -1.
int VirtualRowsView::rowOfCell(const DisplayObject* object) const
{
    while (object && object->parent() != _rowsLayer)
        object = object->parent();
    if (!object)
        return -1;
    for (const auto& [index, row] : _rows) {
        if (std::find(row.cells.begin(), row.cells.end(), object) != row.cells.end())
            return index;
    }
    return -1;
}

void VirtualRowsView::setHoveredRow(int index)
{
    const auto light = [this](int row, bool on) {
        const auto it = _rows.find(row);
        // The row may have been scrolled away since it was hovered, and -1 has no entry either.
        if (it == _rows.end())
            return;
        for (DisplayObject* cell : it->second.cells) {
            if (auto* renderer = dynamic_cast<IItemRenderer*>(cell))
                renderer->set_hovered(on);
        }
    };
    if (index == _hoveredRow)
        return;
    light(_hoveredRow, false);
    _hoveredRow = index;
    light(_hoveredRow, true);
}

void VirtualRowsView::onClick(MouseEvent& event)
{
    if (!_selectable || !enabled())
        return;
    const int row = rowOfCell(dynamic_cast<DisplayObject*>(event.target()));
    // A click below the last row hits no cell and leaves the selection as it is.
    if (row >= 0)
        set_selectedIndex(row);
}

void VirtualRowsView::onWheel(MouseEvent& event)
{
    if (_maxScrollY <= 0 || event.delta() == 0)
        return;
    const double before = _scrollY;
    set_scrollY(std::clamp(_scrollY - event.delta() * WHEEL_STEP, 0.0, _maxScrollY));
    // At either end the offset stays the same and the event goes on, so a scrolling container
    // around the view can take over.
    if (_scrollY != before)
        event.stopPropagation();
}

int VirtualRowsView::rowFromView() const
{
    // The first row whose top is in view; the row cut at the top only when no other is.
    const int n = _heights.count();
    int row = _heights.rowAt(_scrollY);
    // With rows of 50, offset 130 and a viewport of 100, row 2 starts at 100 and is cut; row 3
    // starts at 150, inside the view, and is taken.
    if (row + 1 < n && _heights.offsetOf(row) < _scrollY - 0.5 && _heights.offsetOf(row + 1) < _scrollY + _viewportHeight)
        ++row;
    // Needs at least one row, which onKeyDown() has checked.
    return std::clamp(row, 0, n - 1);
}

// Gives the cells of the selected row a key that does not move the selection, left to right until
// one takes it.
bool VirtualRowsView::offerToCurrentRow(const KeyboardEvent& event)
{
    const int current = _selection.index();
    if (current < 0)
        return false;
    if (!_rows.count(current)) {
        // Scrolled away since: the row comes back into view to take the key.
        scrollToIndex(current);
        // scrollToIndex() merely marks the view invalid; the cells exist once the layout has run,
        // and the lookup below needs them.
        validateNow();
    }
    const auto it = _rows.find(current);
    if (it == _rows.end())
        return false;
    // Copied: a cell's action may change the collection and so the rows.
    const std::vector<DisplayObject*> cells = it->second.cells;
    for (DisplayObject* cell : cells) {
        if (auto* renderer = dynamic_cast<IItemRenderer*>(cell); renderer && renderer->rowKeyDown(event))
            return true;
    }
    return false;
}

void VirtualRowsView::onKeyDown(KeyboardEvent& event)
{
    // A key pressed in a control inside a cell has another target and is left to that control.
    if (!_selectable || !enabled() || event.target() != this || !_dataProvider)
        return;
    const int n = _dataProvider->length();
    // Between a change and the next layout the heights may belong to another row count, and
    // offsets would then point at wrong rows.
    if (n == 0 || _heights.count() != n)
        return;
    const int current = _selection.index();
    const int key = event.keyCode();
    const bool moves = key == Keyboard::UP || key == Keyboard::DOWN || key == Keyboard::PAGE_UP ||
                       key == Keyboard::PAGE_DOWN || key == Keyboard::HOME || key == Keyboard::END;
    if (!moves) {
        // A key that no cell takes is passed on untouched.
        if (offerToCurrentRow(event)) {
            event.preventDefault();
            event.stopPropagation();
        }
        return;
    }
    // The first step starts where the user looks, not at a row scrolled out of sight.
    const bool inView = current >= 0 && current < n && _heights.offsetOf(current) + 0.5 >= _scrollY &&
                        _heights.offsetOf(current + 1) - 0.5 <= _scrollY + _viewportHeight;
    // If the selected row is out of view or cut off, an arrow or page key selects this starting
    // row itself, without a further step.
    const int from = inView ? current : rowFromView();
    const double page = std::max(1.0, _viewportHeight);
    int index = from;
    if (key == Keyboard::HOME) {
        index = 0;
    } else if (key == Keyboard::END) {
        index = n - 1;
    } else if (inView) {
        // Rows of 50, a page of 100 and row 2 selected: page down looks at offset 200 and gives
        // row 4, page up at 0 and gives row 0. The comparison with the neighbouring row ensures a
        // step even when one row is taller than the page.
        if (key == Keyboard::UP)
            index = from - 1;
        else if (key == Keyboard::DOWN)
            index = from + 1;
        else if (key == Keyboard::PAGE_DOWN)
            index = std::max(from + 1, _heights.rowAt(_heights.offsetOf(from) + page));
        else
            index = std::min(from - 1, _heights.rowAt(std::max(0.0, _heights.offsetOf(from) - page)));
    }
    // Up on the first row and down on the last stay where they are; the selection then reports no
    // change, yet the key still counts as handled.
    index = std::clamp(index, 0, n - 1);
    set_selectedIndex(index);
    scrollToIndex(index);
    event.preventDefault();
    event.stopPropagation();
}

} // namespace kit
