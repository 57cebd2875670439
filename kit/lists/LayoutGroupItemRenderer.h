#pragma once

#include "kit/core/IStateContext.h"
#include "kit/core/IToggle.h"
#include "kit/layout/LayoutGroup.h"
#include "kit/lists/IItemRenderer.h"

#include <any>

namespace kit {

// A cell of a list or grid built as a layout group: subclasses add children in
// initialize() and show data() in update(). The view sets data, selected, enabled and
// the row and column of the cell; the row look (background skin with its selected and
// hover fills) comes from the theme, by the renderer's variant.
//
// States (IStateContext): ToggleButtonState's UP, HOVER (the pointer is over its row) and
// DISABLED, with "Selected" appended while selected; selection also shows through IToggle.
class LayoutGroupItemRenderer : public LayoutGroup, public IItemRenderer, public IToggle, public IStateContext {
    Q_OBJECT
public:
    inline static const QString STYLE_CONTEXT = QStringLiteral("LayoutGroupItemRenderer");

    LayoutGroupItemRenderer();

    // The row's item (empty for none). A subclass may keep a typed copy instead; setting
    // it marks DATA invalid.
    virtual std::any data() const { return _data; }
    virtual void set_data(const std::any& value);

    bool selected() const override { return _selected; }
    void set_selected(bool value) override;
    int rowIndex() const { return _rowIndex; }
    int columnIndex() const { return _columnIndex; }

    QString currentState() const override;

    void set_cellState(const CellState& state) override;
    void set_hovered(bool value) override;
    void set_enabled(bool value) override;

    QString styleContext() const override { return STYLE_CONTEXT; }

private:
    void stateMayHaveChanged(const QString& before);

    std::any _data;
    bool _selected = false;
    bool _hovered = false;
    int _rowIndex = -1;
    int _columnIndex = -1;
};

} // namespace kit
