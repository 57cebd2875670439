#include "views/renderers/TitleDescCellParts.h"

#include "kit/controls/AssetLoader.h"
#include "kit/controls/Label.h"
#include "kit/core/Control.h"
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

void limitTitleDescLines(int imageSize, kit::Label* artist, kit::Label* title, kit::Label* description)
{
    // Large pictures (150 px) leave room for six lines and a button; small ones for three.
    const bool large = imageSize >= 150;
    const bool tiny = imageSize < 100; // the reminders' cell, without buttons
    const std::pair<kit::Label*, int> caps[] = {
        {artist, 1}, {title, large ? 3 : 1}, {description, large || tiny ? 2 : 1}};
    for (const auto& [label, lines] : caps) {
        if (label)
            label->set_maxLines(lines);
    }
}

void askForTitleDescRoom(kit::Control& cell, int imageSize, double gap, kit::Control& widest)
{
    widest.validateNow();
    auto* row = dynamic_cast<kit::HorizontalLayout*>(dynamic_cast<kit::LayoutGroup&>(cell).layout());
    const double sides = row ? row->paddingLeft() + row->paddingRight() : 0;
    cell.set_minWidth(sides + imageSize + gap + widest.width());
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
