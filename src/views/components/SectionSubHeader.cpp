/*
 * Splits the bar into two groups side by side, each with its own row layout, and passes added
 * items on to them.
 */
#include "views/components/SectionSubHeader.h"

#include "kit/layout/HorizontalLayout.h"
#include "kit/layout/HorizontalLayoutData.h"

namespace tesmora {

SectionSubHeader::SectionSubHeader()
{
    set_height(HEIGHT);
}

void SectionSubHeader::initialize()
{
    set_layout(std::make_shared<kit::HorizontalLayout>());

    _leftContainer = new kit::LayoutGroup();
    auto left = std::make_shared<kit::HorizontalLayout>();
    left->set_gap(10);
    left->set_verticalAlign(kit::VerticalAlign::MIDDLE);
    _leftContainer->set_layout(left);
    // Asks for the whole width and height; the right group asks for no share of the width, so this
    // one takes what that leaves.
    _leftContainer->set_layoutData(std::make_shared<kit::HorizontalLayoutData>(100.0, 100.0));
    _leftContainer->set_autoSizeMode(kit::AutoSizeMode::CONTENT);

    _rightContainer = new kit::LayoutGroup();
    auto right = std::make_shared<kit::HorizontalLayout>();
    right->set_gap(10);
    right->set_verticalAlign(kit::VerticalAlign::MIDDLE);
    right->set_horizontalAlign(kit::HorizontalAlign::RIGHT);
    _rightContainer->set_layout(right);
    // The empty first value leaves the width to the group's content, so it grows with each item
    // added.
    _rightContainer->set_layoutData(std::make_shared<kit::HorizontalLayoutData>(std::nullopt, 100.0));
    _rightContainer->set_autoSizeMode(kit::AutoSizeMode::CONTENT);

    addChild(_leftContainer);
    addChild(_rightContainer);
    LayoutGroup::initialize();
}

void SectionSubHeader::addLeftBarItem(kit::DisplayObject* item)
{
    // The group is null until initialize has run; an item passed earlier is neither added nor kept
    // for later, and stays with the caller.
    if (item && _leftContainer)
        _leftContainer->addChild(item);
}

void SectionSubHeader::addRightBarItem(kit::DisplayObject* item)
{
    if (item && _rightContainer)
        _rightContainer->addChild(item);
}

void SectionSubHeader::update()
{
    LayoutGroup::update();
}

} // namespace tesmora
