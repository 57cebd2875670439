#pragma once

#include "kit/layout/LayoutGroup.h"
#include "kit/lists/ItemRendererBase.h"

#include <any>

namespace kit {

// A cell of a list or grid built as a layout group: subclasses add children in
// initialize() and show data() in update(). The view sets data, selected, enabled and
// the row and column of the cell; the row look (background skin with its selected and
// hover fills) comes from the theme, by the renderer's variant.
//
// The cell clips its children to its own area.
//
// States (IStateContext): ToggleButtonState's UP, HOVER (the pointer is over its row) and
// DISABLED, with "Selected" appended while selected; selection also shows through IToggle.
class LayoutGroupItemRenderer : public ItemRendererBase<LayoutGroup> {
    Q_OBJECT
public:
    inline static const QString STYLE_CONTEXT = QStringLiteral("LayoutGroupItemRenderer");

    LayoutGroupItemRenderer();

    // The row's item (empty for none). A subclass may keep a typed copy instead; setting
    // it marks DATA invalid.
    virtual std::any data() const { return _data; }
    virtual void set_data(const std::any& value);

    int rowIndex() const { return _rowIndex; }
    int columnIndex() const { return _columnIndex; }

    void set_cellState(const CellState& state) override;

    QString styleContext() const override { return STYLE_CONTEXT; }

protected:
    // A cell's content never draws over the neighbouring cells and rows, whatever its
    // children measured.
    bool clipsChildren() const override { return true; }

private:
    std::any _data;
    int _rowIndex = -1;
    int _columnIndex = -1;
};

} // namespace kit
