// The icon button with a label: order of icon and text, enabling, icons, clicks, looks.
#include "ui/IconButtonAndLabel.h"

#include "UiTest.h"
#include "kit/assets/Assets.h"
#include "kit/controls/AssetLoader.h"
#include "kit/controls/Button.h"
#include "kit/controls/Label.h"
#include "kit/events/MouseEvent.h"
#include "kit/testing/Screenshot.h"
#include "themes/AppTheme.h"

using tesmora::IconButtonAndLabel;

namespace {

// Puts items on the stage of a test window, sends them pointer and key input, and checks their
// child order, icon, alpha and the clicks heard. The suite setup names the asset folder and starts
// the theme before the first item is built. Items go through add(), which places and validates
// them, so order and coordinates can be read at once. A test that then changes a property calls
// validateNow again before it reads the result, because a new position or label is applied by the
// validation and not by the setter. Click counts run on through a test, so an expected number
// depends on the steps before it.
struct IconButtonTest : ui_test::WindowTest {
    static void SetUpTestSuite()
    {
        // The tests name pictures by relative paths such as images/icoPlus.png, so the root folder
        // has to be set before an item loads one.
        kit::Assets::init(QStringLiteral(TESMORA_SOURCE_DIR "/assets/"));
        tesmora::AppTheme::initializeTheme();
    }
    // Takes an item made with new and hands the same pointer back, so building and adding fit in
    // one statement. A test that takes the item off the stage again deletes it itself, as the
    // first one does.
    IconButtonAndLabel* add(IconButtonAndLabel* item)
    {
        item->setPosition(20, 20);
        stage->addChild(item);
        stage->validateNow();
        return item;
    }
    static bool labelFirst(const IconButtonAndLabel& item)
    {
        // Child index and x are both compared, because children could be reordered without being
        // laid out again. In such a half-finished state labelFirst and iconFirst are both false,
        // which is why the first test asserts the two of them.
        return item.getChildIndex(item.lblButton()) == 0 && item.getChildIndex(item.btnIcon()) == 1 &&
               item.lblButton()->x() < item.btnIcon()->x();
    }
    static bool iconFirst(const IconButtonAndLabel& item)
    {
        return item.getChildIndex(item.btnIcon()) == 0 && item.getChildIndex(item.lblButton()) == 1 &&
               item.btnIcon()->x() < item.lblButton()->x();
    }
};

} // namespace

TEST_F(IconButtonTest, TextGoesRightOfTheIconUnlessAskedLeft)
{
    struct Case {
        const char* position; // null: not given, or given as a null text
        bool givenNull;
        bool textFirst;
    };
    // Only "Left" puts the text first. "Top" stands for a position the control does not know: it
    // is laid out like "Right", with the icon first.
    for (const Case& c : {Case{nullptr, false, false}, Case{nullptr, true, false}, Case{"Right", false, false},
                          Case{"Left", false, true}, Case{"Top", false, false}}) {
        // Leaving the argument out and passing a null QString are different calls, and both have
        // to end with the default position.
        auto* item = c.position ? new IconButtonAndLabel("images/icoPlus.png", "Add New", c.position)
                     : c.givenNull ? new IconButtonAndLabel("images/icoPlus.png", "Add New", QString())
                                   : new IconButtonAndLabel("images/icoPlus.png", "Add New");
        // This is read before add(), so the default must already be in place after construction,
        // without a validation.
        if (!c.position) {
            EXPECT_EQ(item->labelPosition(), QStringLiteral("Right")) << "a position not given keeps the default";
        }
        add(item);
        EXPECT_EQ(labelFirst(*item), c.textFirst) << (c.position ? c.position : "none");
        EXPECT_EQ(iconFirst(*item), !c.textFirst) << (c.position ? c.position : "none");
        EXPECT_EQ(item->lblButton()->text(), QStringLiteral("Add New"));
        EXPECT_TRUE(item->btnIcon()->text().isEmpty());
        // Taken off the stage before the delete, so the next case starts without the previous
        // item.
        stage->removeChild(item);
        delete item;
    }
}

TEST_F(IconButtonTest, PositionChangesApplyAtTheNextValidation)
{
    IconButtonAndLabel* item = add(new IconButtonAndLabel("images/icoBin.png", "Delete", "Left"));
    ASSERT_TRUE(labelFirst(*item));
    item->set_labelPosition("Right");
    // Checked before validateNow, since a validation clears the flag. It shows that the setter
    // asked for the rearrangement that the next lines look for.
    EXPECT_TRUE(item->isInvalid(kit::InvalidationFlag::DATA));
    stage->validateNow();
    EXPECT_TRUE(iconFirst(*item));
    item->set_labelText("Remove");
    stage->validateNow();
    EXPECT_EQ(item->lblButton()->text(), QStringLiteral("Remove"));
}

TEST_F(IconButtonTest, SameValuesInvalidateNothing)
{
    IconButtonAndLabel* item = add(new IconButtonAndLabel("images/icoPlus.png", "Add New"));
    // add() has already validated the item, so the flag is clear here, and a set flag at the end
    // could only come from these three setters. "Right" and enabled are the values an item has
    // when nothing else was given.
    item->set_labelPosition("Right");
    item->set_labelText("Add New");
    item->set_isEnabled(true);
    EXPECT_FALSE(item->isInvalid(kit::InvalidationFlag::DATA));
}

TEST_F(IconButtonTest, DisablingDimsTheItemAndDisablesTheIcon)
{
    IconButtonAndLabel* item = add(new IconButtonAndLabel("images/icoBin.png", "Delete"));
    int clicks = 0;
    item->addEventListener(kit::MouseEvent::CLICK, [&](kit::Event&) { ++clicks; });
    item->set_isEnabled(false);
    stage->validateNow();
    EXPECT_EQ(item->alpha(), 0.5);
    EXPECT_FALSE(item->btnIcon()->enabled());
    EXPECT_FALSE(item->enabled());
    // The same point is clicked again after enabling and then counts as 1. That second click
    // proves the first one hit the icon and was ignored because the item was disabled.
    click(stagePoint(*item->btnIcon(), 5, 5));
    EXPECT_EQ(clicks, 0) << "a disabled item does not act";

    item->set_isEnabled(true);
    stage->validateNow();
    EXPECT_EQ(item->alpha(), 1.0);
    EXPECT_TRUE(item->btnIcon()->enabled());
    click(stagePoint(*item->btnIcon(), 5, 5));
    EXPECT_EQ(clicks, 1);
}

TEST_F(IconButtonTest, ClicksOnIconOrTextReachTheItem)
{
    IconButtonAndLabel* item = add(new IconButtonAndLabel("images/icoPlus.png", "Add to Collection"));
    EXPECT_TRUE(item->showsHandCursor());
    int clicks = 0;
    item->addEventListener(kit::MouseEvent::CLICK, [&](kit::Event&) { ++clicks; });
    const kit::Button* icon = item->btnIcon();
    const kit::Label* label = item->lblButton();
    click(stagePoint(*icon, icon->width() / 2, icon->height() / 2));
    EXPECT_EQ(clicks, 1) << "on the icon";
    click(stagePoint(*label, label->width() / 2, label->height() / 2));
    EXPECT_EQ(clicks, 2) << "on the text";
    // The item is one button: the gap between icon and text, which holds the item's
    // centre, acts too.
    const double gapX = (icon->x() + icon->width() + label->x()) / 2;
    // Without this, gapX could fall on the icon or the text and the click below would prove
    // nothing about the gap. For example, an icon ending at 30 and a label starting at 36 give
    // gapX 33.
    ASSERT_LT(icon->x() + icon->width(), label->x()) << "the layout leaves a gap";
    click(stagePoint(*item, gapX, item->height() / 2));
    EXPECT_EQ(clicks, 3) << "in the gap";
    // Three pixels past the right edge, so the count must stay at 3: the clickable area ends with
    // the item.
    click(stagePoint(*item, item->width() + 3, item->height() / 2));
    EXPECT_EQ(clicks, 3) << "beside the item";
    item->set_isEnabled(false);
    stage->validateNow();
    click(stagePoint(*item, gapX, item->height() / 2));
    EXPECT_EQ(clicks, 3) << "a disabled item does not act, in the gap either";
}

TEST_F(IconButtonTest, SpaceAndEnterOnTheFocusedIconDoWhatAClickDoes)
{
    IconButtonAndLabel* item = add(new IconButtonAndLabel("images/icoPlus.png", "Add New"));
    int clicks = 0;
    // Filled in by the listener, to tell a click dispatched by the item itself from one that came
    // up from the icon button inside it.
    kit::EventDispatcher* target = nullptr;
    item->addEventListener(kit::MouseEvent::CLICK, [&](kit::Event& e) {
        ++clicks;
        target = e.target();
    });
    item->btnIcon()->setFocus(Qt::TabFocusReason);
    // Focus may arrive some event loop turns after setFocus. The keys below are sent to the
    // window, which passes them to whatever has focus, so sending them too early would miss the
    // icon.
    ASSERT_TRUE(QTest::qWaitFor([&] { return item->btnIcon()->hasFocus(); }, 5000));
    QTest::keyClick(handle, Qt::Key_Space);
    EXPECT_EQ(clicks, 1) << "Space";
    EXPECT_EQ(target, item) << "heard as the item's own click";
    QTest::keyClick(handle, Qt::Key_Return);
    EXPECT_EQ(clicks, 2) << "Enter";
    QTest::keyClick(handle, Qt::Key_A);
    EXPECT_EQ(clicks, 2) << "other keys do nothing";
    // A click on the icon is still one click, not a click and a trigger.
    const kit::Button* icon = item->btnIcon();
    click(stagePoint(*icon, icon->width() / 2, icon->height() / 2));
    EXPECT_EQ(clicks, 3);
    QTest::mouseMove(handle, QPoint(1, 1)); // the next test's pointer starts elsewhere
    item->set_isEnabled(false);
    stage->validateNow();
    item->btnIcon()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(handle, Qt::Key_Space);
    EXPECT_EQ(clicks, 3) << "a disabled item does nothing";
}

TEST_F(IconButtonTest, EveryDataValidationLoadsTheIconAgain)
{
    IconButtonAndLabel* item = add(new IconButtonAndLabel("images/icoPlus.png", "Add New"));
    // The cast gives null for another kind of icon as well as for none, so the assertion after it
    // covers both.
    auto* first = dynamic_cast<kit::AssetLoader*>(item->btnIcon()->icon());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->source(), QStringLiteral("images/icoPlus.png"));
    // A source can be set without a picture behind it; a width of 18 appears once the file has
    // really been read.
    EXPECT_EQ(first->originalSourceWidth(), 18) << "the picture is shown";
    item->set_labelText("Add");
    stage->validateNow();
    auto* second = dynamic_cast<kit::AssetLoader*>(item->btnIcon()->icon());
    ASSERT_NE(second, nullptr);
    // Only the two addresses are compared. The first loader is not read through once the
    // validation has replaced it.
    EXPECT_NE(second, first);
    EXPECT_EQ(second->source(), QStringLiteral("images/icoPlus.png"));

    // A null path leaves the button without an icon, rather than with a loader that has an empty
    // source.
    IconButtonAndLabel* bare = add(new IconButtonAndLabel(QString(), "No icon"));
    EXPECT_EQ(bare->btnIcon()->icon(), nullptr);
}

TEST_F(IconButtonTest, LooksWithTheTextRightAndLeft)
{
    IconButtonAndLabel* right = add(new IconButtonAndLabel("images/icoPlus.png", "Add New"));
    IconButtonAndLabel* left = add(new IconButtonAndLabel("images/icoBin.png", "Delete", "Left"));
    // add() puts both items at (20, 20); this one moves down so that they do not overlap.
    left->setPosition(20, 70);
    stage->validateNow();
    EXPECT_FALSE(kit::test::saveScreenshot(*right, "icon-button-and-label-right").isEmpty());
    EXPECT_FALSE(kit::test::saveScreenshot(*left, "icon-button-and-label-left").isEmpty());
    const QImage image = kit::test::renderToImage(*right);
    const kit::Button* icon = right->btnIcon();
    const QColor centre =
        ui_test::colourAt(image, *right, icon->x() + icon->width() / 2, icon->y() + icon->height() / 2);
    // The middle of the button may show the white of the plus or the green around it, so either
    // colour within 40 passes.
    const bool plus = ui_test::near(centre, QColor(0xFF, 0xFF, 0xFF), 40);
    const bool disc = ui_test::near(centre, QColor(0x2E, 0x9E, 0x5B), 40);
    EXPECT_TRUE(plus || disc) << "the plus icon sits in the button";

    // Under the pointer the icon button lights up; disabled the whole item is dimmed.
    QTest::mouseMove(handle, stagePoint(*right->btnIcon(), icon->width() / 2, icon->height() / 2));
    stage->validateNow();
    const QImage hovered = kit::test::renderToImage(*right);
    // The image compared with was rendered before the pointer moved, so the hover look is the
    // difference between the two.
    EXPECT_NE(hovered, image) << "the pointer shows on the icon button";
    EXPECT_TRUE(hovered.save(kit::test::screenshotFolder() + "/icon-button-and-label-hovered.png"));
    // Takes the pointer off the items, so that no hover look gets into the disabled screenshot.
    QTest::mouseMove(handle, QPoint(470, 310));
    left->set_isEnabled(false);
    stage->validateNow();
    EXPECT_FALSE(kit::test::saveScreenshot(*left, "icon-button-and-label-disabled").isEmpty());
}
