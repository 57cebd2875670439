// Form items: text above or left of the content, JUSTIFY stretching, the required
// marker, enabling, wrapping, following the content's size, and the default look.
#include "ControlsFixture.h"
#include "kit/controls/FormItem.h"
#include "kit/controls/Label.h"
#include "kit/controls/TextDisplay.h"
#include "kit/controls/TextInput.h"
#include "kit/layout/HorizontalLayout.h"
#include "kit/layout/HorizontalLayoutData.h"
#include "kit/layout/LayoutGroup.h"

using namespace kit;
using kit::test::ControlsFixture;

namespace {

// Lays out form items on a real stage and compares positions and sizes with sums of text size, gap
// and padding. Text sizes are read from the item's own text display, so the expectations do not
// depend on the fonts of the machine. Setters are followed by a validation, through place() or
// stage->validateNow(), before geometry is read. Checks that involve text widths mostly allow half
// a pixel. The last test also renders a sheet of items and compares pixels of an enabled and a
// disabled label.
struct FormItemTest : ControlsFixture {};

} // namespace

TEST_F(FormItemTest, TextAboveTheContent)
{
    auto* input = new TextInput;
    auto* item = new FormItem(QStringLiteral("Title:"), input);
    item->set_gap(6);
    place(item);
    const double textHeight = item->textDisplay()->displayHeight();
    // With a text 17 high, for example, the content starts at 17 + 6 = 23, and the item ends where
    // the content does.
    EXPECT_DOUBLE_EQ(input->y(), textHeight + 6);
    EXPECT_DOUBLE_EQ(item->height(), textHeight + 6 + input->height());
    // Without a width of its own the item is as wide as the wider of its two parts.
    EXPECT_DOUBLE_EQ(item->width(), std::max(input->width(), item->textDisplay()->displayWidth()));
}

TEST_F(FormItemTest, TextFormatAndPaddingsOfItsOwn)
{
    auto* input = new TextInput;
    auto* item = new FormItem(QStringLiteral("Title:"), input);
    const TextFormat bold(QStringLiteral("Arial"), 16, 0x1F2328, true);
    item->set_textFormat(bold);
    item->set_paddingLeft(4);
    item->set_paddingTop(3);
    item->set_paddingRight(6);
    item->set_paddingBottom(5);
    item->set_gap(2);
    place(item);
    EXPECT_EQ(item->textDisplay()->textFormat(), bold);
    EXPECT_DOUBLE_EQ(item->textDisplay()->x(), 4);
    EXPECT_DOUBLE_EQ(item->textDisplay()->y(), 3);
    EXPECT_DOUBLE_EQ(input->x(), 4);
    // Top padding, text and gap add up: with a text 18 high the content starts at 3 + 18 + 2 = 23.
    // The bottom padding of 5 counts only towards the item's height.
    EXPECT_DOUBLE_EQ(input->y(), 3 + item->textDisplay()->displayHeight() + 2);
    EXPECT_DOUBLE_EQ(item->height(), input->y() + input->height() + 5);
}

TEST_F(FormItemTest, JustifyStretchesTheContent)
{
    auto* input = new TextInput;
    auto* item = new FormItem(QStringLiteral("Title:"), input);
    item->setPadding(2);
    item->set_horizontalAlign(HorizontalAlign::JUSTIFY);
    place(item);
    item->set_width(400);
    stage->validateNow();
    // The padding of 2 comes off both sides: 400 - 2 - 2 = 396.
    EXPECT_DOUBLE_EQ(input->width(), 396);
    EXPECT_DOUBLE_EQ(input->x(), 2);

    // With the text on the left, JUSTIFY stretches the content over what remains beside the text.
    // Its right edge stays at 400 - 2 = 398, while its left edge moves by the text's width and the
    // gap.
    item->set_textPosition(RelativePosition::LEFT);
    item->set_gap(10);
    stage->validateNow();
    EXPECT_NEAR(input->x(), 2 + item->textDisplay()->displayWidth() + 10, 0.5) << "beside the text";
    EXPECT_NEAR(input->x() + input->width(), 398, 0.5) << "to the right edge";
}

TEST_F(FormItemTest, LeftTextWithContentOfItsOwnWidth)
{
    auto* stars = new Label(QStringLiteral("* * * * *"));
    auto* item = new FormItem(QStringLiteral("Rating:"), stars);
    item->set_textPosition(RelativePosition::LEFT);
    item->set_gap(8);
    place(item);
    item->set_width(300);
    stage->validateNow();
    EXPECT_NEAR(stars->x(), item->textDisplay()->displayWidth() + 8, 0.5) << "the default alignment is LEFT";
    // The item is 300 wide, so a stretched label would take nearly all the room right of the text;
    // staying under 100 shows it kept its own width.
    EXPECT_LT(stars->width(), 100) << "not stretched";
}

TEST_F(FormItemTest, RequiredMarkerFollowsTheFlag)
{
    auto* item = place(new FormItem(QStringLiteral("Artist:"), new TextInput, true));
    DisplayObject* marker = item->requiredSkin();
    ASSERT_NE(marker, nullptr) << "the default look draws one";
    EXPECT_TRUE(marker->visible());
    // The marker may start up to a pixel before the measured end of the text, which leaves room
    // for rounding.
    EXPECT_GT(marker->x(), item->textDisplay()->x() + item->textDisplay()->displayWidth() - 1) << "after the text";
    item->set_required(false);
    stage->validateNow();
    EXPECT_FALSE(marker->visible());
    item->applyStyles();
    // The pointers are compared, so a second styling that built a new marker would fail even if it
    // looked the same.
    EXPECT_EQ(item->requiredSkin(), marker) << "styling again keeps the marker it has";
}

TEST_F(FormItemTest, APercentOfARowNeverCutsTheLabel)
{
    // A required label beside a wide neighbour, in a row too narrow for the percentages.
    auto* row = new LayoutGroup;
    auto layout = std::make_shared<HorizontalLayout>();
    layout->set_gap(10);
    row->set_layout(layout);
    auto* year = new FormItem(QStringLiteral("Release year:"), new TextInput, true);
    year->set_horizontalAlign(HorizontalAlign::JUSTIFY);
    // The two items ask for 20 and 80 percent of the row, which together use up all of it, so
    // whatever one takes beyond its share has to come from the other.
    year->set_layoutData(std::make_shared<HorizontalLayoutData>(20));
    auto* country = new FormItem(QStringLiteral("Country:"), new TextInput, true);
    country->set_horizontalAlign(HorizontalAlign::JUSTIFY);
    country->set_layoutData(std::make_shared<HorizontalLayoutData>(80));
    row->addChild(year);
    row->addChild(country);
    row->set_width(340);
    place(row);

    // The natural width of the label, asked of the text itself, to compare with the width the
    // layout gave it.
    const double label = year->textDisplay()->measure().width();
    DisplayObject* marker = year->requiredSkin();
    ASSERT_NE(marker, nullptr);
    // The percentages share what the gap leaves: 340 - 10 = 330, of which 20 percent is 66. The
    // label with its marker needs more, so the item's minimum width wins over its percentage.
    EXPECT_GT(year->width(), 0.2 * 330) << "more than its share";
    EXPECT_NEAR(year->textDisplay()->width(), label, 0.5) << "the whole label shows";
    EXPECT_LE(marker->x() + marker->width(), year->width() + 0.5) << "and the marker after it";
    // The row still ends at exactly 340: the neighbour gets less than its 264, and nothing sticks
    // out.
    EXPECT_NEAR(country->x() + country->width(), 340, 0.5) << "the neighbour takes the rest";
    EXPECT_NEAR(country->x(), year->width() + 10, 0.5);

    // With room to spare the percentages hold.
    row->set_width(1000);
    stage->validateNow();
    // Now 1000 - 10 = 990 is shared, giving 198 and 792, and 198 is wide enough for the label and
    // its marker.
    EXPECT_NEAR(year->width(), 0.2 * 990, 0.5);
    EXPECT_NEAR(country->width(), 0.8 * 990, 0.5);
}

TEST_F(FormItemTest, TheRightMarginGivesWayBeforeTheLabelWraps)
{
    // A wrapping required label whose format keeps 20 pixels after the text: the marker
    // sits in that room, and a narrower item gives up the room before the text wraps.
    auto* item = new FormItem(QStringLiteral("Release year:"), nullptr, true);
    item->set_wordWrap(true);
    TextFormat format(QStringLiteral("Arial"), 14, 0x999999, true);
    format.rightMargin = 20;
    item->set_textFormat(format);
    place(item);
    stage->validateNow();
    // The text's own width without the right margin; the expected widths below add the margin or
    // the marker to it.
    const double bare = item->textDisplay()->measure().width();
    const double lineHeight = item->textDisplay()->measure().height();
    DisplayObject* marker = item->requiredSkin();
    ASSERT_NE(marker, nullptr);
    // How far the marker's right edge lies past the end of the text. If the text starts at 0 and
    // is 90 wide, and the marker ends at 102, this is 12, which fits in the margin of 20.
    const double markerEnd = marker->x() + marker->width() - item->textDisplay()->x() - bare;
    EXPECT_NEAR(item->width(), bare + 20, 0.5) << "on its own the item keeps the margin, the marker in it";
    EXPECT_LE(markerEnd, 20.0);

    struct Case {
        double width;
        bool oneLine;
        const char* why;
    } cases[] = {
        {bare + 20, true, "text and margin"},
        {bare + markerEnd + 1, true, "the margin shrunk to the marker"},
        {bare - 10, false, "narrower than the text: it wraps"},
    };
    for (const Case& c : cases) {
        item->set_width(c.width);
        stage->validateNow();
        // One and a half lines separates one line from two without relying on exact line heights.
        const bool oneLine = item->textDisplay()->displayHeight() < lineHeight * 1.5;
        EXPECT_EQ(oneLine, c.oneLine) << c.why;
        EXPECT_LE(marker->x() + marker->width(), c.width + 0.5) << c.why << ": the marker inside";
        if (c.oneLine) {
            EXPECT_NEAR(item->textDisplay()->displayWidth(), bare, 0.5) << c.why << ": the whole text";
        }
    }
}

TEST_F(FormItemTest, DisablingTheItemDisablesItsContent)
{
    auto* input = new TextInput;
    auto* item = place(new FormItem(QStringLiteral("Vinyl:"), input));
    item->set_enabled(false);
    // Read without a validation in between: the item passes its state on at once.
    EXPECT_FALSE(input->enabled());
    item->set_enabled(true);
    EXPECT_TRUE(input->enabled());
    auto* other = new TextInput;
    item->set_enabled(false);
    // The item is already disabled when the content is swapped, so the state has to be handed over
    // by the swap itself, not by a change of the flag.
    item->set_content(other);
    EXPECT_FALSE(other->enabled()) << "new content takes the item's state";
    EXPECT_EQ(input->parent(), nullptr) << "the old content is handed back";
    // The old content has no parent any more, so the test deletes it; the new one stays with the
    // item.
    delete input;
}

TEST_F(FormItemTest, FollowsTheContentsSizeAndWraps)
{
    auto* label = new Label(QStringLiteral("short"));
    auto* item = new FormItem(QStringLiteral("A rather long form item text that wraps"), label);
    item->set_wordWrap(true);
    place(item);
    item->set_width(120);
    stage->validateNow();
    // Serves as the height of a single line, while displayHeight() gives the height of the text as
    // laid out in the 120 pixels.
    const double oneLine = item->textDisplay()->measure().height();
    EXPECT_GT(item->textDisplay()->displayHeight(), oneLine * 1.5) << "wrapped";
    const double before = item->height();
    label->set_wordWrap(true);
    label->set_width(100);
    // Only the label is changed from here on; the item has to notice the new size of its content
    // by itself.
    label->set_text(QStringLiteral("a content that grows over several lines of text"));
    stage->validateNow();
    EXPECT_GT(item->height(), before) << "the item grows with its content";
}

TEST_F(FormItemTest, Screenshot)
{
    // Placed at the stage's origin; the items are its children, so their positions are also
    // positions in the rendered picture.
    kit::test::Gallery* sheet = place(new kit::test::Gallery(460, 220), 0, 0);
    auto add = [&](FormItem* item, double x, double y, double w) {
        // Two columns of items 200 wide, at 10 and 240, end at 210 and 440 and so fit on the sheet
        // of 460.
        item->setPosition(x, y);
        sheet->addChild(item);
        item->set_width(w);
        return item;
    };
    auto* title = add(new FormItem(QStringLiteral("Title:"), new TextInput, true), 10, 10, 200);
    title->set_horizontalAlign(HorizontalAlign::JUSTIFY);
    auto* country = add(new FormItem(QStringLiteral("Country:"), new TextInput(QStringLiteral("Japan"))), 240, 10, 200);
    country->set_horizontalAlign(HorizontalAlign::JUSTIFY);
    auto* rating = add(new FormItem(QStringLiteral("Rating:"), new Label(QStringLiteral("★★★☆☆"))), 10, 90, 200);
    rating->set_textPosition(RelativePosition::LEFT);
    auto* disabled = add(new FormItem(QStringLiteral("Disabled:"), new TextInput(QStringLiteral("off"))), 240, 90, 200);
    disabled->set_horizontalAlign(HorizontalAlign::JUSTIFY);
    disabled->set_enabled(false);
    stage->validateNow();
    screenshot(*sheet, QStringLiteral("FormItem"));

    // Label above the content, or beside it when asked; the marker only where required,
    // after the label and inside the item.
    for (FormItem* above : {title, country, disabled}) {
        EXPECT_LE(above->textDisplay()->y() + above->textDisplay()->height(), above->content()->y() + 0.5);
        EXPECT_NEAR(above->content()->width(), above->width(), 0.5) << "justified content fills the item";
    }
    EXPECT_LE(rating->textDisplay()->x() + rating->textDisplay()->width(), rating->content()->x() + 0.5);
    ASSERT_NE(title->requiredSkin(), nullptr);
    EXPECT_TRUE(title->requiredSkin()->visible());
    EXPECT_GE(title->requiredSkin()->x(), title->textDisplay()->x() + title->textDisplay()->width() - 0.5);
    EXPECT_LE(title->requiredSkin()->x() + title->requiredSkin()->width(), title->width() + 0.5);
    // An item that is not required may have no marker, a hidden one or one without a parent; all
    // three pass.
    EXPECT_FALSE(country->requiredSkin() && country->requiredSkin()->visible() && country->requiredSkin()->parent())
        << "no marker where nothing is required";
    const QImage picture = kit::test::renderToImage(*sheet);
    // The text's position is relative to its item, so the item's own position is added to cut the
    // label out of the sheet's picture.
    const QImage enabledText = picture.copy(int(country->x() + country->textDisplay()->x()),
                                            int(country->y() + country->textDisplay()->y()),
                                            int(country->textDisplay()->width()), int(country->textDisplay()->height()));
    const QImage disabledText = picture.copy(int(disabled->x() + disabled->textDisplay()->x()),
                                             int(disabled->y() + disabled->textDisplay()->y()),
                                             int(disabled->textDisplay()->width()),
                                             int(disabled->textDisplay()->height()));
    // The lowest grey value, from 0 for black to 255 for white. Smoothed glyph edges are paler
    // than the strokes, so the minimum picks out the text's own colour.
    auto darkest = [](const QImage& image) {
        int value = 255;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                value = std::min(value, qGray(image.pixel(x, y)));
        return value;
    };
    EXPECT_GT(darkest(disabledText), darkest(enabledText)) << "a disabled item's label is drawn lighter";
}
