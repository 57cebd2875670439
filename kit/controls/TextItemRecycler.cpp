/*
 * Makes list cells through one shared recycler built from two functions: the first assembles a
 * padded row holding a single Label, the second writes the cell state's text into that label.
 */
#include "kit/controls/TextItemRecycler.h"

#include "kit/controls/Label.h"
#include "kit/layout/HorizontalLayout.h"
#include "kit/layout/HorizontalLayoutData.h"
#include "kit/lists/LayoutGroupItemRenderer.h"

namespace kit {

std::shared_ptr<DisplayObjectRecycler> textItemRecycler()
{
    // Created on the first call; every later caller gets the same recycler, and its functions
    // capture nothing.
    static const std::shared_ptr<DisplayObjectRecycler> recycler = DisplayObjectRecycler::withFunction(
        [] {
            auto* row = new LayoutGroupItemRenderer;
            auto layout = std::make_shared<HorizontalLayout>();
            layout->set_paddingLeft(10);
            layout->set_paddingRight(10);
            layout->set_paddingTop(6);
            layout->set_paddingBottom(6);
            layout->set_verticalAlign(VerticalAlign::MIDDLE);
            row->set_layout(layout);
            auto* label = new Label;
            label->set_layoutData(std::make_shared<HorizontalLayoutData>(100));
            row->addChild(label);
            return static_cast<DisplayObject*>(row);
        },
        [](DisplayObject& cell, const CellState& state) {
            // The unchecked cast relies on cells coming from the function above, which puts the
            // label at child index 0.
            auto& row = static_cast<LayoutGroupItemRenderer&>(cell);
            if (auto* label = qobject_cast<Label*>(row.getChildAt(0)))
                label->set_text(state.text);
        });
    return recycler;
}

} // namespace kit
