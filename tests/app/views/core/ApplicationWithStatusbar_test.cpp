// Where the shell's child operations land, the status bar's parts and the extra-items row.
#include "ShellFixture.h"

#include "views/core/ApplicationWithStatusbar.h"

#include "kit/controls/Label.h"
#include "kit/display/Shape.h"
#include "kit/layout/AnchorLayoutData.h"

using namespace tesmora;
using tesmora::test::ShellFixture;

namespace {

// Puts one ApplicationWithStatusbar on the fixture's stage and reads back where its children,
// texts and extra items end up. A test may first prepare the shell while it is still off the
// stage; show() then adds it and validates at once, so initialisation and layout are done when the
// checks run. The content area and the parts of the bar are read after show(). Anything changed
// later needs another stage->validateNow() before its geometry is read.
struct StatusBarTest : ShellFixture {
    ApplicationWithStatusbar* shell = new ApplicationWithStatusbar;
    void show() { stage->addChild(shell); stage->validateNow(); }
};

TEST_F(StatusBarTest, ChildOperationsActOnTheApplicationBeforeInitialiseAndOnTheContentAfter)
{
    auto* early = new kit::Shape;
    auto* earlyAt = new kit::Shape;
    EXPECT_EQ(shell->addChild(early), early);
    shell->addChildAt(earlyAt, 0);
    EXPECT_EQ(early->parent(), shell);
    EXPECT_EQ(earlyAt->parent(), shell);
    // Inserting earlyAt at index 0 pushed early to index 1, so index 0 gives earlyAt back. Once
    // removed it is the test's to delete.
    EXPECT_EQ(shell->removeChildAt(0), earlyAt) << "before initialisation: the application's own";
    delete earlyAt;

    show();
    ASSERT_NE(shell->rootContainer, nullptr);
    // The application's own children: the early one below the content area and the bar.
    EXPECT_EQ(shell->numChildren(), 3);
    EXPECT_EQ(shell->getChildAt(0), early);
    EXPECT_EQ(shell->getChildAt(1), shell->rootContainer);
    EXPECT_EQ(shell->getChildAt(2), shell->statusBar);

    auto* late = new kit::Shape;
    auto* lateAt = new kit::Shape;
    shell->addChild(late);
    shell->addChildAt(lateAt, 0);
    EXPECT_EQ(late->parent(), shell->rootContainer);
    EXPECT_EQ(shell->rootContainer->getChildAt(0), lateAt);
    EXPECT_EQ(shell->removeChild(early), early) << "returned untouched";
    EXPECT_EQ(early->parent(), shell) << "the call went to the content area";
    // Index 0 is now counted in the content area, where lateAt was put before late. Counted among
    // the application's own children it would have been early.
    EXPECT_EQ(shell->removeChildAt(0), lateAt);
    delete lateAt;
}

TEST_F(StatusBarTest, TextsSetBeforeInitialiseReachTheLabels)
{
    shell->set_statusText(QStringLiteral("notice"));
    shell->set_versionText(QStringLiteral("v1"));
    show();
    EXPECT_EQ(shell->statusBarText->text(), QStringLiteral("notice"));
    EXPECT_EQ(shell->versionBarText->text(), QStringLiteral("v1"));
}

TEST_F(StatusBarTest, ABarOf24PixelsAtTheBottomAndTheContentAboveIt)
{
    window->resize(1536, 928);
    show();
    EXPECT_EQ(shell->height(), 928);
    EXPECT_EQ(shell->rootContainer->y(), 0);
    // The window's 928 less the bar's 24 leaves 904, which is both the content's height and the y
    // of the bar.
    EXPECT_EQ(shell->rootContainer->height(), 904);
    EXPECT_EQ(shell->statusBar->y(), 904);
    EXPECT_EQ(shell->statusBar->height(), 24);
    EXPECT_EQ(shell->statusBar->width(), 1536);
    EXPECT_TRUE(shell->statusBarText->text().isEmpty()) << "no status text: the label stays empty";
    // The line along the bar's top edge.
    auto* line = dynamic_cast<kit::Control*>(shell->statusBar->getChildAt(0));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->y(), 0);
    EXPECT_EQ(line->width(), 1536);
    EXPECT_EQ(line->height(), 2);
}

TEST_F(StatusBarTest, TheFirstExtraItemShowsTheRowWhichEndsBeforeTheVersionText)
{
    window->resize(1536, 928);
    shell->set_versionText(QStringLiteral("v0.0.3"));
    show();
    EXPECT_FALSE(shell->rightItemsContainer->visible());
    EXPECT_FALSE(shell->rightItemsContainer->includeInLayout());

    auto* item = new kit::Label(QStringLiteral("item"));
    shell->setRightButtonItem(item);
    stage->validateNow();
    EXPECT_TRUE(shell->rightItemsContainer->visible());
    const double versionX = shell->versionContainer->x();
    auto* data = dynamic_cast<kit::AnchorLayoutData*>(shell->rightItemsContainer->layoutData());
    ASSERT_NE(data, nullptr);
    // The row is anchored from the right edge, by the distance from there to the version text's
    // left edge plus a gap of 6. For a width of 1536 and a version text at 1480 that is 56 + 6 =
    // 62, the case checked next.
    EXPECT_EQ(data->right(), 1536 - versionX + 6);
    EXPECT_DOUBLE_EQ(ApplicationWithStatusbar::rightItemsAnchor(1536, 1480), 62);

    shell->removeRightButtonItem(item);
    shell->removeRightButtonItem(item); // not there any more: left alone
    delete item;
    stage->validateNow();
    EXPECT_EQ(shell->rightItemsContainer->numChildren(), 0);
    EXPECT_TRUE(shell->rightItemsContainer->visible()) << "the emptied row stays shown";
}

} // namespace
