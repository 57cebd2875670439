// Push and toggle buttons: trigger and click, states with their skins and text formats,
// icons and paddings, the keyboard, selection, and the default look.
#include "ControlsFixture.h"
#include "kit/controls/Button.h"
#include "kit/controls/TextDisplay.h"
#include "kit/controls/ToggleButton.h"
#include "kit/display/Shape.h"
#include "kit/events/MouseEvent.h"
#include "kit/skins/RectangleSkin.h"

#include <QLabel>
#include <limits>
#include <QToolTip>

using namespace kit;
using kit::test::ControlsFixture;

namespace {

// Drives buttons as a user would, with pointer and keys, and checks the events they send, the
// state they report, and the skin, text format and layout that follow from it. State changes and
// events are seen at once, whereas skins, formats and positions are read after
// stage->validateNow(). Skins and icons are mostly set before the button is placed on the stage,
// and the tests keep pointers to them to ask later which one is visible. Text sizes are measured
// at run time, because they depend on the fonts of the machine. The screenshot test draws the
// default look and compares the states pixel by pixel.
struct ButtonTest : ControlsFixture {
    // Counts the events of the given types on a dispatcher, in order.
    static std::shared_ptr<QStringList> record(EventDispatcher& d, const QStringList& types)
    {
        // The log is shared by the listeners and the test, so events of different types land in
        // one list and their order can be compared.
        auto log = std::make_shared<QStringList>();
        for (const QString& type : types)
            d.addEventListener(type, [log, type](Event&) { *log << type; });
        return log;
    }
};

RectangleSkin* solid(quint32 colour)
{
    return new RectangleSkin(FillStyle::SolidColor(colour));
}

// The 12 by 12 cross of a popup's close button: an invisible square gives it its size.
Shape* closeCross()
{
    auto* shape = new Shape;
    // The fill has an alpha of 0, so its colour is never seen. The strokes run only from 2 to 10,
    // and without the square the icon would measure less than the 12 the layout tests count on.
    shape->graphics().beginFill(0xFF00FF, 0);
    shape->graphics().drawRect(0, 0, 12, 12);
    shape->graphics().endFill();
    shape->graphics().lineStyle(2, 0x000000, 1.0);
    shape->graphics().moveTo(2, 2);
    shape->graphics().lineTo(10, 10);
    shape->graphics().moveTo(2, 10);
    shape->graphics().lineTo(10, 2);
    return shape;
}

} // namespace

TEST_F(ButtonTest, TriggerNeedsPressAndReleaseOnTheButton)
{
    auto* button = place(new Button(QStringLiteral("Save")));
    // Both types go into one log because their order is part of the check: trigger comes before
    // click.
    auto log = record(*button, {Button::TRIGGER, MouseEvent::CLICK});
    click(button);
    EXPECT_EQ(*log, QStringList({"trigger", "click"}));

    log->clear();
    // The press lands on the button but the release does not. The button must also drop its
    // pressed state, or it would stay drawn as held down.
    press(centre(button));
    moveTo({500, 400});
    release({500, 400});
    EXPECT_TRUE(log->isEmpty()) << "released elsewhere: no trigger";
    EXPECT_EQ(button->currentState(), ButtonState::UP);

    log->clear();
    button->set_enabled(false);
    click(button);
    EXPECT_TRUE(log->isEmpty()) << "a disabled button does nothing";
}

TEST_F(ButtonTest, PointerDrivesTheStatesAndTheirSkins)
{
    auto* button = new Button(QStringLiteral("States"));
    auto* up = solid(0x111111);
    auto* hover = solid(0x222222);
    auto* down = solid(0x333333);
    button->set_backgroundSkin(up);
    button->setSkinForState(ButtonState::HOVER, hover);
    button->setSkinForState(ButtonState::DOWN, down);
    place(button);
    // Attached once the button is on the stage, so the log holds only what the pointer causes: up
    // to hover, hover to down, down to hover and hover to up, four changes in all.
    auto log = record(*button, {IStateContext::STATE_CHANGE});

    EXPECT_EQ(button->currentState(), ButtonState::UP);
    moveTo(centre(button));
    EXPECT_EQ(button->currentState(), ButtonState::HOVER);
    press(centre(button));
    EXPECT_EQ(button->currentState(), ButtonState::DOWN);
    // The state has already changed, but the skins are swapped and stretched during validation, so
    // they can be checked only after it.
    stage->validateNow();
    EXPECT_TRUE(down->visible());
    EXPECT_FALSE(up->visible());
    EXPECT_FALSE(hover->visible());
    EXPECT_DOUBLE_EQ(down->width(), button->width()) << "the shown state skin is stretched to the button";
    release(centre(button));
    EXPECT_EQ(button->currentState(), ButtonState::HOVER);
    moveTo({600, 450});
    EXPECT_EQ(button->currentState(), ButtonState::UP);
    stage->validateNow();
    EXPECT_TRUE(up->visible());
    EXPECT_EQ(*log, QStringList({"stateChange", "stateChange", "stateChange", "stateChange"}));

    // No skin was set for the disabled state. It falls back to the background skin, which is the
    // one the up state shows too.
    button->set_enabled(false);
    EXPECT_EQ(button->currentState(), ButtonState::DISABLED);
    stage->validateNow();
    EXPECT_TRUE(up->visible()) << "a state without a skin of its own shows the background skin";
}

TEST_F(ButtonTest, TextFormatPerState)
{
    auto* button = place(new Button(QStringLiteral("Connect")));
    const TextFormat white(QStringLiteral("Arial"), 16, 0xFFFFFF);
    const TextFormat grey(QStringLiteral("Arial"), 16, 0x666666);
    button->set_textFormat(white);
    // The order of choice is the format set for the state, then, for a disabled button, the
    // disabled text format. The white format set above does not reach a disabled button, as the
    // last check shows.
    button->setTextFormatForState(ButtonState::DISABLED, grey);
    stage->validateNow();
    EXPECT_EQ(button->textDisplay()->textFormat(), white);
    button->set_enabled(false);
    stage->validateNow();
    EXPECT_EQ(button->textDisplay()->textFormat(), grey);
    button->setTextFormatForState(ButtonState::DISABLED, std::nullopt);
    stage->validateNow();
    EXPECT_EQ(button->textDisplay()->textFormat(), DefaultTheme::installed().disabledTextFormat())
        << "without a state format a disabled button uses its disabled text format";
}

TEST_F(ButtonTest, IconAndPaddingsMakeTheSize)
{
    auto* button = new Button;
    button->set_backgroundSkin(new RectangleSkin); // set by code: no size of its own
    button->set_icon(closeCross());
    button->setPadding(3);
    place(button);
    EXPECT_DOUBLE_EQ(button->icon()->width(), 12);
    // With no text, the size is the icon and its paddings: 3 + 12 + 3 = 18 both ways. No gap is
    // counted, as there is nothing to separate.
    EXPECT_DOUBLE_EQ(button->width(), 18);
    EXPECT_DOUBLE_EQ(button->height(), 18);
    EXPECT_DOUBLE_EQ(button->icon()->x(), 3);

    // With text, the icon sits before it, gap pixels apart.
    button->set_text(QStringLiteral("Close"));
    button->set_gap(5);
    stage->validateNow();
    // Measured rather than written as a number, since the width depends on the font in use. The
    // total is left padding, icon, gap, text and right padding, in that order.
    const double textWidth = button->textDisplay()->measure().width();
    EXPECT_DOUBLE_EQ(button->width(), 3 + 12 + 5 + textWidth + 3);
    EXPECT_GE(button->textDisplay()->x(), 3 + 12 + 5 - 0.5);
}

TEST_F(ButtonTest, ANarrowButtonGivesUpPaddingBeforeText)
{
    auto* button = new Button(QStringLiteral("Special Occasion"));
    button->set_paddingLeft(16);
    button->set_paddingRight(16);
    place(button);
    const double text = button->textDisplay()->measure().width();
    // The two paddings of 16 make the 32. The cases below start from this natural width, so the
    // test stops here if it is wrong.
    ASSERT_NEAR(button->width(), text + 32, 0.5);

    // With a text 100 wide, the widths tried are 132, 110, 100 and 80. The text then starts at 16,
    // 5, 0 and 0: the paddings shrink evenly to nothing first, and only at 80 does the text itself
    // get narrower.
    struct Case {
        double width;
        double textShown;
        const char* why;
    } cases[] = {
        {text + 32, text, "its own width"},
        {text + 10, text, "squeezed: the text stays whole, centred in what is left"},
        {text, text, "no padding left"},
        {text - 20, text - 20, "narrower than the text: only then is it cut"},
    };
    for (const Case& c : cases) {
        button->set_width(c.width);
        stage->validateNow();
        EXPECT_NEAR(button->textDisplay()->width(), c.textShown, 0.5) << c.why;
        const double left = button->textDisplay()->x();
        EXPECT_GE(left, -0.5) << c.why;
        // What the text does not use is split between the two sides. The tolerance of 1 leaves
        // room for rounding to whole pixels.
        EXPECT_NEAR(left, (c.width - button->textDisplay()->width()) / 2, 1) << c.why;
    }
}

TEST_F(ButtonTest, IconPositionsAndAlignment)
{
    auto* button = new Button(QStringLiteral("Text"));
    button->set_backgroundSkin(new RectangleSkin);
    button->set_icon(closeCross());
    // With the icon on top the gap applies vertically, and the height is icon, gap and text: 12 +
    // 4 + the text's height, with no padding.
    button->set_iconPosition(IconPosition::TOP);
    button->set_gap(4);
    button->setPadding(0);
    place(button);
    const double textHeight = button->textDisplay()->measure().height();
    EXPECT_DOUBLE_EQ(button->height(), 12 + 4 + textHeight);
    EXPECT_LT(button->icon()->y(), button->textDisplay()->y());

    // The width of 200 leaves room to spare, so the alignment can be seen: the text starts at 0
    // and the icon follows it on the right.
    button->set_iconPosition(IconPosition::RIGHT);
    button->set_horizontalAlign(HorizontalAlign::LEFT);
    button->set_width(200);
    stage->validateNow();
    EXPECT_DOUBLE_EQ(button->textDisplay()->x(), 0) << "left aligned";
    EXPECT_GT(button->icon()->x(), button->textDisplay()->x());
}

TEST_F(ButtonTest, AnInfiniteGapKeepsAnIconAtItsEndWithoutText)
{
    // A drop-down with nothing chosen: its arrow stays at the right end, where it is
    // with a choice, not at the left where the text would start.
    auto* button = new Button(QStringLiteral("Purchased"));
    button->set_backgroundSkin(new RectangleSkin);
    button->set_icon(closeCross());
    button->set_iconPosition(IconPosition::RIGHT);
    button->set_horizontalAlign(HorizontalAlign::LEFT);
    // An infinite gap means that text and icon are pushed to opposite ends and take up whatever
    // space is left. Inside 200 with a padding of 5, the 12 wide icon starts at 200 - 5 - 12 =
    // 183.
    button->set_gap(std::numeric_limits<double>::infinity());
    button->setPadding(5);
    button->set_width(200);
    place(button);
    const double withText = button->icon()->x();
    EXPECT_NEAR(withText, 200 - 5 - 12, 1) << "spread to the right end";
    // Without text there is no gap to fill, and plain left alignment would move the icon to x = 5.
    // It has to stay at 183.
    button->set_text(QString());
    stage->validateNow();
    EXPECT_NEAR(button->icon()->x(), withText, 1) << "no text: the icon keeps its end";
}

TEST_F(ButtonTest, SpaceOrEnterTriggersAFocusedButton)
{
    auto* button = place(new Button(QStringLiteral("Go")));
    auto log = record(*button, {Button::TRIGGER});
    button->setFocus();
    // Keys go to whatever has the focus, so without it the count below would say nothing about the
    // button.
    ASSERT_TRUE(button->hasFocus());
    key(Qt::Key_Space);
    key(Qt::Key_Return);
    // A key with no meaning for a button: the count stays at two, one for Space and one for
    // Return.
    key(Qt::Key_A);
    EXPECT_EQ(log->size(), 2);
}

TEST_F(ButtonTest, SkinsSetByCodeWinOverTheTheme)
{
    auto* button = new Button(QStringLiteral("Mine"));
    auto* mine = solid(0x00FF00);
    button->set_backgroundSkin(mine);
    place(button);
    // Changing the variant makes the theme style the button again after the skin was set, which is
    // the moment when a skin set by code could be lost.
    button->set_variant(Button::VARIANT_PRIMARY); // restyles
    stage->validateNow();
    // Both are checked: the property that was set and the skin chosen for the current state.
    EXPECT_EQ(button->backgroundSkin(), mine);
    EXPECT_EQ(button->currentSkin(), mine);
}

TEST_F(ButtonTest, ToggleButtonTogglesBeforeTriggerOnUserClickOnly)
{
    auto* toggle = place(new ToggleButton(QStringLiteral("Expand")));
    QStringList log;
    toggle->addEventListener(Event::CHANGE, [&](Event&) { log << QStringLiteral("change"); });
    // The trigger listener reads the selection while it runs, which shows that the new value is
    // already in place. Code handling a trigger can rely on selected() without listening for the
    // change.
    toggle->addEventListener(Button::TRIGGER, [&](Event&) {
        log << (toggle->selected() ? QStringLiteral("trigger:selected") : QStringLiteral("trigger:clear"));
    });
    click(toggle);
    EXPECT_EQ(log, QStringList({"change", "trigger:selected"}));
    log.clear();
    toggle->set_selected(false);
    EXPECT_EQ(log, QStringList({"change"})) << "code changes the selection without a trigger";
    log.clear();
    // Setting the value it already has sends no change event, so a listener that writes the
    // selection back does not start a loop.
    toggle->set_selected(false);
    EXPECT_TRUE(log.isEmpty());

    // Clicking no longer alters the selection once the button is not toggleable; it was cleared
    // above and must remain so.
    toggle->set_toggleable(false);
    click(toggle);
    EXPECT_FALSE(toggle->selected());
}

TEST_F(ButtonTest, ToggleStatesAndSelectedLooks)
{
    auto* toggle = new ToggleButton(QStringLiteral("Tab"));
    auto* normal = solid(0xECECEC);
    auto* selectedSkin = solid(0xF5F5F5);
    toggle->set_backgroundSkin(normal);
    toggle->set_selectedSkin(selectedSkin);
    const TextFormat bold(QStringLiteral("Arial"), 14, 0x996633, true);
    toggle->set_selectedTextFormat(bold);
    place(toggle);
    EXPECT_EQ(toggle->currentState(), ToggleButtonState::UP);
    // Selection is part of the state: each pointer state used here has a selected twin, so code
    // that compares with UP alone does not match a selected button.
    toggle->set_selected(true);
    EXPECT_EQ(toggle->currentState(), ToggleButtonState::UP_SELECTED);
    stage->validateNow();
    EXPECT_TRUE(selectedSkin->visible());
    EXPECT_FALSE(normal->visible());
    EXPECT_EQ(toggle->textDisplay()->textFormat(), bold);
    // No skin was set for hovering while selected. The selected skin is used before the background
    // skin, otherwise a selected tab would look unselected under the pointer.
    moveTo(centre(toggle));
    EXPECT_EQ(toggle->currentState(), ToggleButtonState::HOVER_SELECTED);
    stage->validateNow();
    EXPECT_TRUE(selectedSkin->visible()) << "hover while selected falls back to the selected skin";
}

TEST_F(ButtonTest, DefaultLookIsAControlHighFace)
{
    auto* button = place(new Button(QStringLiteral("OK")));
    DefaultTheme& theme = DefaultTheme::installed();
    // Compared with the theme's own values instead of numbers, so a change to the theme does not
    // break the test. No skin was set by code, so the one found here came from the theme.
    EXPECT_DOUBLE_EQ(button->height(), theme.controlHeight());
    EXPECT_EQ(button->textFormat(), theme.textFormat());
    EXPECT_NE(dynamic_cast<RectangleSkin*>(button->backgroundSkin()), nullptr);
}

TEST_F(ButtonTest, Screenshot)
{
    kit::test::Sheet sheet;
    // An empty caption places the button without drawing it yet. The hover and down samples need
    // this, because they must be drawn once the pointer has put them into their state.
    auto sample = [&](const QString& caption, Button* button, double x) {
        place(button, x, 20);
        if (!caption.isEmpty())
            sheet.add(caption, *button);
        return button;
    };
    sample("up", new Button(QStringLiteral("Save")), 10);
    auto* hovered = sample({}, new Button(QStringLiteral("Hover")), 120);
    auto* pressed = sample({}, new Button(QStringLiteral("Pressed")), 230);
    auto* disabled = new Button(QStringLiteral("Disabled"));
    disabled->set_enabled(false);
    sample("disabled", disabled, 340);
    // There is one pointer, so the two states cannot be held at once: hover is drawn first, then
    // the pointer goes on to press the other button.
    moveTo(centre(hovered));
    stage->validateNow();
    sheet.add("hover", *hovered);
    press(centre(pressed));
    stage->validateNow();
    sheet.add("down", *pressed);
    // Lets go of the button, so that the samples after it are not drawn with a press still in
    // progress.
    release(centre(pressed));

    sheet.newRow();
    auto* primary = new Button(QStringLiteral("Primary"));
    primary->set_variant(Button::VARIANT_PRIMARY);
    sample("primary", primary, 10);
    auto* danger = new Button(QStringLiteral("Delete"));
    danger->set_variant(Button::VARIANT_DANGER);
    sample("danger", danger, 120);
    auto* icon = new Button(QStringLiteral("Close"));
    icon->set_icon(closeCross());
    sample("icon", icon, 230);
    auto* iconOnly = new Button;
    iconOnly->set_icon(closeCross());
    sample("icon only", iconOnly, 340);

    sheet.newRow();
    sample("toggle", new ToggleButton(QStringLiteral("Toggle")), 10);
    sample("toggle selected", new ToggleButton(QStringLiteral("Selected"), true), 120);
    auto* disabledSelected = new ToggleButton(QStringLiteral("Disabled"), true);
    // Disabled and selected at once is a look of its own, compared below with the enabled selected
    // one.
    disabledSelected->set_enabled(false);
    sample("disabled selected", disabledSelected, 230);
    sheet.save(QStringLiteral("Button"));

    // Each state draws its own frame or fill along the left edge, where no text is: a
    // state the look forgets would be drawn as its neighbour.
    const auto apart = [&](const char* a, const char* b) {
        // Images are looked up by the caption they were added under, so the names used below must
        // match those given to sample and sheet.add. The left strip is taken from the first image;
        // the captions differ in text, and comparing whole images would find them apart for that
        // reason alone.
        const QImage first = sheet.image(QString::fromLatin1(a));
        return kit::test::pixelsApart(first, sheet.image(QString::fromLatin1(b)), kit::test::leftStrip(first));
    };
    // One differing pixel in the strip is enough to pass. The check catches a look that was left
    // out, not one that is hard to tell from another.
    for (const char* state : {"hover", "down", "disabled", "primary", "danger"})
        EXPECT_GT(apart("up", state), 0) << state << " looks like up";
    EXPECT_GT(apart("hover", "down"), 0);
    EXPECT_GT(apart("primary", "danger"), 0);
    EXPECT_GT(apart("toggle", "toggle selected"), 0);
    EXPECT_GT(apart("toggle selected", "disabled selected"), 0);
}

TEST_F(ButtonTest, ToolTipShowsAfterThePointerRests)
{
    auto* button = place(new Button(QStringLiteral("Info")));
    button->set_toolTip(QStringLiteral("About this program"));
    moveTo(centre(button));
    // A further small move on the button, after which the pointer rests. The tip appears only
    // after a delay, hence the wait of up to two seconds.
    QTest::mouseMove(handle, centre(button) + QPoint(1, 0));
    EXPECT_TRUE(testing_support::waitUntil([] { return QToolTip::isVisible(); }, 2000));
    EXPECT_EQ(QToolTip::text(), QStringLiteral("About this program"));
    // Qt has one tool tip for the whole application; left open, it would still be visible to
    // whatever test runs next.
    QToolTip::hideText();
}
