#pragma once

#include "kit/core/Control.h"
#include "kit/lists/CellPool.h"
#include "kit/lists/CellRow.h"
#include "kit/lists/ListSelection.h"
#include "kit/lists/RowHeightCache.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace kit {

class ICollection;
class FlatCollectionEvent;
class MouseEvent;
class KeyboardEvent;
class Label;
class RowsLayer;
class ScrollBar;
class Shape;

// What ListView and GridView share: a collection shown as rows of cells, of which only the
// rows on screen exist. Cells come from recyclers and are reused as rows scroll past; a row
// is as tall as its tallest cell, measured when it is first shown (rows never shown count
// at the height of the first row measured), so setting 100 000 items costs what 30 do.
//
// The view follows the collection's notifications, keeping the selection and the shown
// cells on the same items. Selection by click and by the keys (Up and Down a row, Page Up
// and Page Down a page, Home and End, with or without Ctrl, to the ends; the first key
// with no row selected, or with the selected row scrolled away, takes the row at the top
// of the view), scrolling by wheel and scroll bar. The selected row is the current one:
// the keys its cells take (IItemRenderer::rowKeyDown: Space, Enter, their own letters)
// reach them. Dispatches "change" when the selection changes and "scroll" when it scrolls.
class VirtualRowsView : public Control {
    Q_OBJECT
public:
    inline static const QString SCROLL = QStringLiteral("scroll");
    // Pixels per wheel step (an ordinary wheel's notch is three steps).
    static constexpr double WHEEL_STEP = 20;
    // Rows that a view without a height shows.
    static constexpr int UNSIZED_ROWS = 5;

    ~VirtualRowsView() override;

    const std::shared_ptr<ICollection>& dataProvider() const { return _dataProvider; }
    // Null empties the view. A new collection clears the selection and scrolls to the top.
    void set_dataProvider(std::shared_ptr<ICollection> collection);

    // Whether the user selects rows (click, up and down keys); code always can.
    bool selectable() const { return _selectable; }
    void set_selectable(bool value);
    int selectedIndex() const { return _selection.index(); }
    // -1 or an index out of range clears the selection.
    void set_selectedIndex(int index);
    // Empty when nothing is selected.
    const std::any& selectedItem() const { return _selection.item(); }
    // An item not in the collection's view clears the selection.
    void set_selectedItem(const std::any& item);

    double scrollY() const { return _scrollY; }
    // Kept within 0 and maxScrollY() by the next validation.
    void set_scrollY(double value);
    double maxScrollY() const { return _maxScrollY; }
    // Scrolls as little as shows the whole row (estimated when it was never shown).
    void scrollToIndex(int index);
    // The rows area's height (the view's height less header and paddings).
    double viewportHeight() const { return _viewportHeight; }
    // The header's height (0 without one) and the left edge and width of each column, at
    // the last validation.
    double headerHeight() const { return _headerHeight; }
    const std::vector<double>& columnPositions() const { return _columnX; }
    const std::vector<double>& columnWidths() const { return _lastWidths; }

    // Whether the scroll bar takes its own room beside the rows rather than floating over
    // them (the kit's default look fixes them).
    KIT_STYLE_PROPERTY(bool, fixedScrollBars)
    // Room between the edges and the header and rows (a frame drawn by the background skin).
    KIT_STYLE_PROPERTY(double, paddingTop)
    KIT_STYLE_PROPERTY(double, paddingRight)
    KIT_STYLE_PROPERTY(double, paddingBottom)
    KIT_STYLE_PROPERTY(double, paddingLeft)
    // All four paddings at once.
    void setPadding(double value);

    // The cell showing a row and column; null when that row is not on screen.
    DisplayObject* cellAt(int row, int column = 0) const;
    int firstVisibleRow() const { return _rows.empty() ? -1 : _rows.begin()->first; }
    int lastVisibleRow() const { return _rows.empty() ? -1 : _rows.rbegin()->first; }
    // Cells in existence (shown ones, and released ones not yet destroyed).
    int liveCellCount() const { return _pool.liveCount(); }
    // A line shown in the rows' place while the view has no row to show (an empty
    // collection, or a filter that hides every item): asked at each validation of an empty
    // view, so that it can say why; an empty text shows nothing.
    void set_emptyText(std::function<QString()> text);
    void set_emptyText(const QString& text);
    // The label of that line (null until a text is given); styled as (Label, no variant).
    Label* emptyLabel() const { return _emptyLabel; }

    // The vertical scroll bar, shown while the rows are higher than the view; styled by the
    // theme as (ScrollBar, no variant).
    ScrollBar* scrollBar() const { return _bar; }

    void set_enabled(bool value) override;
    // Resets and destroys every cell.
    void dispose() override;
    // While the view holds the focus from the keyboard, its current row is marked by a line
    // in the focus ring's colour around it (the row's own look, under the pointer too,
    // stays as the cells draw it).
    void updateFocusRing() override;
    // The mark, while shown; null before it was first needed.
    Shape* currentRowMark() const { return _currentRowMark; }

protected:
    VirtualRowsView();

    virtual int columnCount() const = 0;
    virtual RecyclerPtr cellRecycler(int column) const = 0;
    virtual QString cellText(const std::any& item, int column) const = 0;
    // Left edges and widths of the columns across a viewport of this width; by default one
    // column of the whole width.
    virtual void layoutColumns(double viewportWidth, std::vector<double>& x, std::vector<double>& w) const;
    // The width the view measures when it has none.
    virtual double measureContentWidth() const { return 160; }
    // Places a header above the rows; returns its height. Called before the column
    // positions and widths above take the new x and w.
    virtual double layoutHeader(double width, const std::vector<double>& x, const std::vector<double>& w);

    // A cell of the column asks for at least this width (its minWidth) and got less; by
    // default nothing follows.
    virtual void cellNeedsWidth(int column, double width)
    {
        Q_UNUSED(column);
        Q_UNUSED(width);
    }
    // Told after a new collection was set, and after each notification of the collection.
    virtual void dataProviderChanged() {}
    virtual void collectionChanged(const FlatCollectionEvent& event) { Q_UNUSED(event); }

    // Lets every shown cell go (reset) and measures every row anew at the next validation,
    // keeping the top row in place: the columns changed.
    void resetRows();
    // The shown cells show their states again (itemToText or enabling changed).
    void refreshRows();
    void update() override;

private:
    struct Row : CellRow {
        bool stale = false;    // shows its state again before it is placed
        bool measured = false; // its height is known for the present widths
    };

    void listenToProvider();
    void onCollectionChange(const FlatCollectionEvent& event);
    void shiftRows(int from, int by);
    void releaseRowsOutside(int first, int last);
    Row& showRow(int index);
    CellState stateFor(int row, int column, const std::any& item) const;
    void restate(int index, Row& row);
    double measureRow(Row& row);
    void layoutOnce(double barRoom);
    void layoutRows(double viewportHeight, int rowLimit);
    void rememberAnchor();
    void measureAnchor(int rowCount);
    void selectionChanged(int before);
    void setHoveredRow(int index);
    void onClick(MouseEvent& event);
    void onWheel(MouseEvent& event);
    void onKeyDown(KeyboardEvent& event);
    void showEmptyText(double left, double top, double width);
    bool offerToCurrentRow(const KeyboardEvent& event);
    void stackRowsInOrder();
    void placeCurrentRowMark();
    int rowFromView() const;
    int rowOfCell(const DisplayObject* object) const;

    ScrollBar* _bar;
    std::shared_ptr<ICollection> _dataProvider;
    ScopedListeners _providerListeners;
    ListSelection _selection;
    bool _selectable = true;
    int _hoveredRow = -1;
    RowHeightCache _heights;
    CellPool _pool;
    std::map<int, Row> _rows;
    bool _restateAll = false;
    bool _remeasureAll = false;
    std::vector<double> _lastWidths;
    std::vector<double> _columnX;
    int _anchorRow = -1;         // the top row to keep in place while rows are measured anew
    double _anchorFraction = 0;  // how far the view was scrolled into it
    double _scrollY = 0;
    double _maxScrollY = 0;
    double _viewportHeight = 0;
    double _headerHeight = 0;
    RowsLayer* _rowsLayer = nullptr;
    std::function<QString()> _emptyText;
    Label* _emptyLabel = nullptr;
    Shape* _currentRowMark = nullptr;
    StyleValue<bool> _fixedScrollBars{false};
    StyleValue<double> _paddingTop{0};
    StyleValue<double> _paddingRight{0};
    StyleValue<double> _paddingBottom{0};
    StyleValue<double> _paddingLeft{0};
};

} // namespace kit
