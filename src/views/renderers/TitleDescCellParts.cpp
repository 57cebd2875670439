#include "views/renderers/TitleDescCellParts.h"

#include "kit/controls/AssetLoader.h"
#include "kit/controls/Label.h"
#include "kit/layout/AnchorLayout.h"
#include "kit/layout/AnchorLayoutData.h"
#include "kit/layout/HorizontalLayout.h"
#include "kit/layout/HorizontalLayoutData.h"
#include "kit/layout/LayoutGroup.h"
#include "kit/layout/VerticalLayout.h"
#include "kit/layout/VerticalLayoutData.h"
#include "scripts/utils/BorderedThumbnail.h"

namespace tesmora {

std::shared_ptr<kit::HorizontalLayout> titleDescRowLayout(double gap)
{
    auto layout = std::make_shared<kit::HorizontalLayout>();
    layout->set_paddingLeft(12);
    layout->set_paddingRight(12);
    layout->set_paddingTop(10);
    layout->set_paddingBottom(10);
    layout->set_gap(gap);
    return layout;
}

kit::LayoutGroup* titleDescTextColumn(double gap, std::initializer_list<kit::Label**> labels)
{
    auto* texts = new kit::LayoutGroup();
    auto column = std::make_shared<kit::VerticalLayout>();
    column->set_gap(gap);
    texts->set_layout(column);
    texts->set_layoutData(std::make_shared<kit::HorizontalLayoutData>(100.0));
    for (kit::Label** slot : labels) {
        auto* label = new kit::Label();
        label->set_wordWrap(true);
        label->set_layoutData(std::make_shared<kit::VerticalLayoutData>(100.0));
        texts->addChild(label);
        *slot = label;
    }
    return texts;
}

kit::LayoutGroup* titleDescThumbnailWithZoom(int size, BorderedThumbnail*& thumb, kit::AssetLoader* zoom)
{
    auto* holder = new kit::LayoutGroup();
    holder->set_layout(std::make_shared<kit::AnchorLayout>());
    holder->setSize(size, size);

    thumb = new BorderedThumbnail();
    thumb->setSize(size, size);
    holder->addChild(thumb);

    zoom->set_mouseChildren(false);
    zoom->set_buttonMode(true);
    zoom->set_useHandCursor(true);
    zoom->set_toolTip(QStringLiteral("Cover image"));
    auto corner = std::make_shared<kit::AnchorLayoutData>();
    corner->set_right(6);
    corner->set_bottom(6);
    zoom->set_layoutData(corner);
    holder->addChild(zoom);
    return holder;
}

} // namespace tesmora
