// The tool bar above the grids: two groups, items only added, null ignored.
#include "views/components/SectionSubHeader.h"

#include "../../themes/StageFixture.h"
#include "kit/layout/LayoutGroup.h"

using namespace tesmora;

namespace {

// Fills a SectionSubHeader with plain boxes of known size and checks where its two groups put
// them. Items are added first and measured after a validation, since that is when the layout gives
// them their places.
struct SectionSubHeaderTest : test::StageFixture {
    kit::LayoutGroup* box(double w)
    {
        auto* item = new kit::LayoutGroup();
        item->setSize(w, 20);
        return item;
    }
};

} // namespace

TEST_F(SectionSubHeaderTest, RightItemsSitFlushRightInCallOrderAndNullIsIgnored)
{
    auto* header = new SectionSubHeader();
    header->set_width(600);
    place(header, 0, 0);
    EXPECT_EQ(header->height(), 36) << "36 high with no items at all";
    ASSERT_NE(header->leftContainer(), nullptr);
    ASSERT_NE(header->rightContainer(), nullptr);

    // Both groups must still count no children after this, so a null item leaves no empty slot
    // behind.
    header->addLeftBarItem(nullptr);
    header->addRightBarItem(nullptr);
    EXPECT_EQ(header->leftContainer()->numChildren(), 0);
    EXPECT_EQ(header->rightContainer()->numChildren(), 0);

    auto* left = box(100);
    header->addLeftBarItem(left);
    auto* first = box(40);
    auto* second = box(60);
    header->addRightBarItem(first);
    header->addRightBarItem(second);
    stage->validateNow();

    EXPECT_EQ(header->height(), 36);
    EXPECT_EQ(header->rightContainer()->getChildAt(0), first);
    EXPECT_EQ(header->rightContainer()->getChildAt(1), second);
    // An item's x is relative to its container, so the container's own x is added to reach the
    // header's coordinates.
    const double rightEdge = header->rightContainer()->x() + second->x() + second->width();
    EXPECT_NEAR(rightEdge, 600, 0.5) << "the last item at the right edge";
    EXPECT_NEAR(second->x() - (first->x() + first->width()), 10, 0.5) << "10 pixels between neighbours";
    EXPECT_NEAR(header->leftContainer()->width() + header->rightContainer()->width(), 600, 0.5)
        << "the left group takes the width the right one leaves";
    EXPECT_EQ(header->leftContainer()->height(), 36);
    EXPECT_EQ(header->rightContainer()->height(), 36);
    // A box 20 high in a bar 36 high leaves 16 pixels, 8 of them above it.
    EXPECT_NEAR(left->y(), 8, 0.5) << "items centred vertically";
}
