#pragma once

#include "kit/lists/GridViewColumn.h"
#include "kit/lists/VirtualRowsView.h"

namespace kit {

class Sprite;

// A collection shown as a table: one row per item, one cell per column, under a header row.
// Only the rows on screen have cells (see VirtualRowsView); rows are as tall as their
// tallest cell. The column set can be swapped at run time: the data, its sort and filter,
// the selection and the row at the top stay.
//
// Columns: a column with a width gets it; the others share what is left. No column gets
// less than its minWidth, nor less than the minWidth its cells ask for: when the shared
// columns would, the sized ones give way first, down to their own minWidth. With
// resizableColumns the user drags the dividers between header cells.
class GridView : public VirtualRowsView {
    Q_OBJECT
public:
    inline static const QString STYLE_CONTEXT = QStringLiteral("GridView");
    // A grid without background and frame.
    inline static const QString VARIANT_BORDERLESS = QStringLiteral("borderless");
    // The variant the default header recycler gives header cells.
    inline static const QString CHILD_VARIANT_HEADER_RENDERER = QStringLiteral("gridView_headerRenderer");
    // How close to a divider (in pixels) a press starts resizing.
    static constexpr double DIVIDER_GRIP = 4;

    GridView();
    ~GridView() override;

    const std::shared_ptr<GridViewColumns>& columns() const { return _columns; }
    void set_columns(std::shared_ptr<GridViewColumns> columns);

    // Makes the cells of columns without a recycler of their own; by default ItemRenderers
    // showing the column's text (null restores that).
    const RecyclerPtr& cellRendererRecycler() const { return _cellRendererRecycler; }
    void set_cellRendererRecycler(RecyclerPtr recycler);
    // Makes the header cells; they get the column's header text as their state's text and
    // the column (a GridViewColumnPtr) as its data. By default SortOrderHeaderRenderers of
    // the variant CHILD_VARIANT_HEADER_RENDERER (null restores that).
    const RecyclerPtr& headerRendererRecycler() const { return _headerRendererRecycler; }
    void set_headerRendererRecycler(RecyclerPtr recycler);

    bool resizableColumns() const { return _resizableColumns; }
    void set_resizableColumns(bool value) { _resizableColumns = value; }
    // Whether a click on the header of a sortable column (GridViewColumn::
    // set_sortCompareFunction) sorts the rows by it, a second click the other way round. Off
    // unless asked for.
    bool sortableColumns() const { return _sortableColumns; }
    void set_sortableColumns(bool value) { _sortableColumns = value; }
    // The column the user last sorted by (-1: none, or the collection was sorted otherwise
    // since) and its order; the header shows it, also after a column swap that keeps that
    // column.
    int sortedColumn() const;
    SortOrder sortOrder() const { return sortedColumn() >= 0 ? _sortOrder : SortOrder::None; }

    // The header cell of a column (null before the first validation).
    DisplayObject* headerCellAt(int column) const;

    QString styleContext() const override { return STYLE_CONTEXT; }
    void dispose() override;

protected:
    int columnCount() const override;
    RecyclerPtr cellRecycler(int column) const override;
    QString cellText(const std::any& item, int column) const override;
    void layoutColumns(double viewportWidth, std::vector<double>& x, std::vector<double>& w) const override;
    // A column gets at least the width its cells ask for (it keeps it as its minWidth).
    void cellNeedsWidth(int column, double width) override;
    double measureContentWidth() const override;
    double layoutHeader(double width, const std::vector<double>& x, const std::vector<double>& w) override;
    void dataProviderChanged() override;
    void collectionChanged(const FlatCollectionEvent& event) override;

private:
    static RecyclerPtr defaultCellRecycler();
    static RecyclerPtr defaultHeaderRecycler();
    GridViewColumn* column(int index) const;
    void listenToColumns();
    void columnsChanged();
    void onHeaderMouseDown(MouseEvent& event);
    void onHeaderMouseMove(MouseEvent& event);
    // The column whose right divider lies under a header-local x, or -1.
    int dividerAt(double localX) const;
    void onHeaderClick(MouseEvent& event);
    CellState headerState(int index) const;
    void forgetSortedColumn();
    void dragDivider(double stageX);
    void endDrag();

    std::shared_ptr<GridViewColumns> _columns;
    ScopedListeners _columnListeners;
    RecyclerPtr _cellRendererRecycler;
    RecyclerPtr _headerRendererRecycler;
    bool _resizableColumns = false;
    bool _sortableColumns = false;
    std::weak_ptr<GridViewColumn> _sortedBy;
    SortOrder _sortOrder = SortOrder::None;
    bool _sorting = false;         // the grid is installing a column's sort
    bool _pressedDivider = false;  // the header press began a drag, not a click

    Sprite* _headerLayer = nullptr;
    CellPool _headerPool;
    CellRow _header;
    bool _headerStale = true;
    bool _headerMeasured = false;

    // A divider being dragged: the column left of it, where the drag started, the widths
    // the two columns had then.
    struct Drag {
        int column = -1;
        double startX = 0;
        double leftWidth = 0;
        std::optional<double> rightWidth;
        bool leftSized = false;
    };
    Drag _drag;
    ScopedListeners _dragListeners;
};

} // namespace kit
