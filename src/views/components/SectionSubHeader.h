#pragma once

#include "kit/layout/LayoutGroup.h"

namespace tesmora {

// The 36-pixel tool bar above each grid of the user area: a left group that takes the free
// width and a right group flush with the right edge, 10 pixels between neighbours in both.
// The owner adds its controls after the bar has joined the stage (the groups exist from
// initialize on); items are only ever added, in call order. Draws no background.
class SectionSubHeader : public kit::LayoutGroup {
    Q_OBJECT
public:
    static constexpr double HEIGHT = 36;

    SectionSubHeader();

    // Adds item as the last child of the group; null is ignored.
    void addLeftBarItem(kit::DisplayObject* item);
    void addRightBarItem(kit::DisplayObject* item);

    kit::LayoutGroup* leftContainer() const { return _leftContainer; }
    kit::LayoutGroup* rightContainer() const { return _rightContainer; }

protected:
    void initialize() override;
    void update() override;

private:
    kit::LayoutGroup* _leftContainer = nullptr;
    kit::LayoutGroup* _rightContainer = nullptr;
};

} // namespace tesmora
