#include "views/renderers/GridViewColumnMultiline.h"

#include "kit/controls/Label.h"
#include "kit/layout/HorizontalLayout.h"
#include "kit/layout/HorizontalLayoutData.h"
#include "themes/AppTheme.h"

namespace tesmora {

GridViewColumnMultiline::GridViewColumnMultiline() = default;

void GridViewColumnMultiline::initialize()
{
    set_variant(AppTheme::THEME_VARIANT_GRIDVIEW_ROW);
    auto layout = std::make_shared<kit::HorizontalLayout>();
    layout->set_gap(6);
    layout->set_paddingTop(2);
    layout->set_paddingBottom(4);
    layout->set_paddingLeft(8);
    layout->set_paddingRight(8);
    layout->set_verticalAlign(kit::VerticalAlign::MIDDLE);
    set_layout(layout);

    _label = new kit::Label();
    _label->set_wordWrap(true);
    // A long note or a list of labels ends in an ellipsis instead of stretching its row.
    _label->set_maxLines(MAX_LINES);
    _label->set_layoutData(std::make_shared<kit::HorizontalLayoutData>(100.0));
    addChild(_label);
    LayoutGroupItemRenderer::initialize();
}

} // namespace tesmora
