#include "views/renderers/GridViewColumnMultiline.h"

#include "kit/controls/Label.h"
#include "kit/layout/HorizontalLayout.h"
#include "kit/layout/HorizontalLayoutData.h"
#include "themes/AppTheme.h"
#include "views/renderers/GridRowLayout.h"

namespace tesmora {

GridViewColumnMultiline::GridViewColumnMultiline() = default;

void GridViewColumnMultiline::initialize()
{
    set_variant(AppTheme::THEME_VARIANT_GRIDVIEW_ROW);
    set_layout(gridRowLayout<kit::HorizontalLayout>());

    _label = new kit::Label();
    _label->set_wordWrap(true);
    // A long note or a list of labels ends in an ellipsis instead of stretching its row.
    _label->set_maxLines(MAX_LINES);
    _label->set_layoutData(std::make_shared<kit::HorizontalLayoutData>(100.0));
    addChild(_label);
    LayoutGroupItemRenderer::initialize();
}

} // namespace tesmora
