#pragma once

#include "kit/layout/LinearLayout.h"

#include <memory>

namespace tesmora {

// The row of a plain text cell of the collection grid (notes, price): 8 px at the sides,
// 2 above and 4 below, 6 between its pieces, centred vertically. Layout is
// kit::HorizontalLayout or kit::VerticalLayout.
template <class Layout>
std::shared_ptr<Layout> gridRowLayout()
{
    auto layout = std::make_shared<Layout>();
    layout->set_gap(6);
    layout->set_paddingTop(2);
    layout->set_paddingBottom(4);
    layout->set_paddingLeft(8);
    layout->set_paddingRight(8);
    layout->set_verticalAlign(kit::VerticalAlign::MIDDLE);
    return layout;
}

} // namespace tesmora
