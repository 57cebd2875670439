// The star rating: clamping, change events, clicks, hover preview, rebuilding, looks.
#include "ui/StarButton.h"
#include "ui/StarRating.h"

#include "UiTest.h"
#include "kit/events/Keyboard.h"
#include "kit/events/KeyboardEvent.h"
#include "kit/events/MouseEvent.h"
#include "kit/layout/LayoutGroup.h"
#include "kit/testing/Screenshot.h"

#include <QDir>

using tesmora::StarButton;
using tesmora::StarRating;

namespace {

// Fixture for the tests that need a row on a stage with pointer events; the StarRatingModel tests
// work on a bare StarRating instead.
struct StarRatingTest : ui_test::WindowTest {
    // Puts a laid-out row at a fixed place and returns it. The rating is set before the CHANGE
    // listener is added, so the starting value never counts in changes. Rows from repeated calls
    // lie on top of each other, so a test that clicks in a loop has to take the old row away
    // first.
    StarRating* addRating(int rating, bool interactive = true)
    {
        auto* r = new StarRating;
        r->set_interactive(interactive);
        r->set_rating(rating);
        r->setPosition(20, 20);
        stage->addChild(r);
        stage->validateNow();
        r->addEventListener(StarRating::CHANGE, [this](kit::Event&) { ++changes; });
        return r;
    }
    // How many stars show as filled.
    static int filled(const StarRating& r)
    {
        // A star counts only when its fill is at least 1, so a half-filled one adds nothing. The
        // number follows what is drawn, a hover preview included, and can therefore differ from
        // rating().
        int n = 0;
        for (const StarButton* s : r.stars())
            n += s->currentFill() >= 1 ? 1 : 0;
        return n;
    }
    // Half the box size on both axes, turned into stage coordinates. The drawn star is a little
    // narrower than its box, but this point still falls well inside it.
    QPoint centreOf(const StarButton* star) { return stagePoint(*star, star->size() / 2, star->size() / 2); }

    // Counts CHANGE events from every row made by addRating, so a test with several cases sets it
    // back to 0 for each.
    int changes = 0;
};

} // namespace

TEST(StarRatingModel, RatingIsClampedAndOnlyRealChangesAreAnnounced)
{
    struct Case {
        int from;
        int write;
        int stored;
        int events;
        const char* why;
    };
    const Case cases[] = {
        {0, 7, 5, 1, "above the maximum stores the maximum"},
        {2, -1, 0, 1, "below zero stores zero"},
        {1, 4, 4, 1, "a value in range is stored"},
        {3, 3, 3, 0, "the same value is no change"},
        {5, 9, 5, 0, "clamped to what is held already"},
    };
    for (const Case& c : cases) {
        StarRating r;
        r.set_rating(c.from);
        // Clears the DATA flag raised by the first write. Without this, the flag check at the end
        // of the loop could not tell whether the second write raised it.
        r.validateNow();
        int events = 0;
        r.addEventListener(StarRating::CHANGE, [&](kit::Event& e) {
            ++events;
            EXPECT_FALSE(e.bubbles());
            EXPECT_FALSE(e.cancelable());
        });
        r.set_rating(c.write);
        EXPECT_EQ(r.rating(), c.stored) << c.why;
        EXPECT_EQ(events, c.events) << c.why;
        // The flag has to go with the event: writing 9 over 5 clamps to 5, which is already held,
        // so there is neither an event nor anything to redraw.
        EXPECT_EQ(r.isInvalid(kit::InvalidationFlag::DATA), c.events > 0) << c.why;
    }
}

TEST(StarRatingModel, PropertiesInvalidateOnlyOnChange)
{
    StarRating r;
    r.validateNow();
    // These four writes repeat the defaults: five stars, size 32, spacing 4, interactive. Changing
    // a default in the control means changing it here too.
    r.set_maxRating(5);
    r.set_starSize(32);
    r.set_starSpacing(4);
    r.set_interactive(true);
    EXPECT_FALSE(r.isInvalid(kit::InvalidationFlag::DATA)) << "every value was the one held";
    r.set_starSize(16);
    EXPECT_TRUE(r.isInvalid(kit::InvalidationFlag::DATA));
}

TEST(StarRatingModel, RowFollowsCountSizeAndSpacing)
{
    StarRating r;
    r.set_rating(3);
    r.validateNow();
    ASSERT_EQ(r.stars().size(), 5u);
    // Stars are laid out by what they draw: the points do not reach the box's sides.
    EXPECT_DOUBLE_EQ(r.getChildAt(1)->x() - r.getChildAt(0)->x(), r.stars()[0]->width() + 4);
    // The outer points of a five-pointed star lie on a circle as wide as the box, so its drawn
    // width is size times cos 18°: about 30.4 for 32, and about 28.5 for the 30 used below.
    EXPECT_NEAR(r.stars()[0]->width(), 32 * std::cos(M_PI / 10), 0.5);

    r.set_starSpacing(2);
    r.set_starSize(30);
    r.validateNow();
    ASSERT_EQ(r.stars().size(), 5u);
    EXPECT_EQ(r.stars()[0]->size(), 30);
    EXPECT_DOUBLE_EQ(r.getChildAt(1)->x() - r.getChildAt(0)->x(), r.stars()[0]->width() + 2);
    EXPECT_NEAR(r.stars()[0]->width(), 30 * std::cos(M_PI / 10), 0.5);
    // Changing the size rebuilds the row. Ten children here would mean that the new stars were
    // added beside the old ones.
    EXPECT_EQ(r.numChildren(), 5) << "old stars are gone";

    r.set_maxRating(0);
    r.validateNow();
    EXPECT_TRUE(r.stars().empty());
    EXPECT_EQ(r.numChildren(), 0);
}

TEST(StarRatingModel, SmallerMaximumKeepsTheRatingAndFillsEveryStar)
{
    StarRating r;
    r.set_rating(4);
    // Lowering the maximum does not clamp a rating already held; only a write to the rating does.
    // The rating stays 4 while two stars exist, and both are full.
    r.set_maxRating(2);
    r.validateNow();
    EXPECT_EQ(r.rating(), 4);
    ASSERT_EQ(r.stars().size(), 2u);
    EXPECT_EQ(r.stars()[0]->currentFill(), 1);
    EXPECT_EQ(r.stars()[1]->currentFill(), 1);
}

TEST_F(StarRatingTest, ClickOnAStarSetsTheRatingUpToIt)
{
    struct Case {
        int rated;
        int star;
        int result;
        int events;
        const char* why;
    };
    const Case cases[] = {
        {1, 2, 3, 1, "third star of a row rated 1"},
        {3, 2, 3, 0, "third star of a row rated 3: no change"},
        {4, 0, 1, 1, "first star lowers to 1, never 0"},
    };
    for (const Case& c : cases) {
        changes = 0;
        StarRating* r = addRating(c.rated);
        // The star index counts from 0 and the rating from 1, so a click on index 2 gives 3. A
        // click on index 0 gives 1, which is why no click can reach 0.
        click(centreOf(r->stars()[c.star]));
        EXPECT_EQ(r->rating(), c.result) << c.why;
        EXPECT_EQ(changes, c.events) << c.why;
        stage->validateNow();
        EXPECT_EQ(filled(*r), c.result) << c.why;
        // The next case places its row at the same spot, so this one must be gone for the click to
        // land on the new stars.
        stage->removeChild(r);
        delete r;
    }
}

TEST_F(StarRatingTest, PointerPreviewsAndLeavingRestores)
{
    StarRating* r = addRating(2);
    // The fills are read straight after the move, with no validation between, so the preview has
    // to be applied by the pointer event itself.
    moveTo(centreOf(r->stars()[3]));
    EXPECT_EQ(filled(*r), 4) << "preview up to the fourth star";
    EXPECT_EQ(r->rating(), 2) << "a preview is no change";
    stage->validateNow();
    EXPECT_FALSE(kit::test::saveScreenshot(*r, "star-rating-hover-preview").isEmpty());

    // Into the gap between the fourth and the fifth star.
    const StarButton* fourth = r->stars()[3];
    // With size 32 this is x 34 in the star's own coordinates: past its drawn edge at about 30.4,
    // and just short of the next star, which starts at about 34.4.
    moveTo(stagePoint(*fourth, fourth->size() + 2, fourth->size() / 2));
    EXPECT_EQ(filled(*r), 2);

    moveTo(centreOf(r->stars()[4]));
    EXPECT_EQ(filled(*r), 5);
    moveTo(QPoint(400, 250));
    EXPECT_EQ(filled(*r), 2) << "out of the control";
    EXPECT_EQ(changes, 0);

    // The small size the grids use.
    r->set_starSize(16);
    stage->validateNow();
    EXPECT_FALSE(kit::test::saveScreenshot(*r, "star-rating-16px").isEmpty());
}

TEST_F(StarRatingTest, NonInteractiveRowIgnoresThePointer)
{
    StarRating* r = addRating(2, false);
    EXPECT_FALSE(r->stars()[0]->showsHandCursor());
    moveTo(centreOf(r->stars()[4]));
    EXPECT_EQ(filled(*r), 2);
    click(centreOf(r->stars()[4]));
    EXPECT_EQ(r->rating(), 2);
    EXPECT_EQ(changes, 0);
}

TEST_F(StarRatingTest, DisposedRowHearsNoMoreClicks)
{
    StarRating* r = addRating(1);
    r->dispose();
    // The disposed row is still on the stage and keeps its stars, so the click goes to where a
    // live star would have set the rating to 4.
    click(centreOf(r->stars()[3]));
    EXPECT_EQ(r->rating(), 1);
    for (const StarButton* s : r->stars())
        EXPECT_FALSE(s->hasEventListener(kit::MouseEvent::CLICK));
}

TEST(StarRatingLook, ZeroHalfwayAndFullRows)
{
    // A column of three rows on a light card, as the add/edit form shows them.
    kit::LayoutGroup card;
    card.set_autoSizeMode(kit::AutoSizeMode::CONTENT);
    auto* none = new StarRating;
    auto* half = new StarRating;
    auto* full = new StarRating;
    half->set_rating(2);
    full->set_rating(5);
    double y = 10;
    // The rows land at y 10, 50 and 90 and leave y at 130, which then serves as the height of the
    // white background.
    for (StarRating* r : {none, half, full}) {
        r->set_starSize(30);
        r->set_starSpacing(2);
        r->setPosition(10, y);
        card.addChild(r);
        y += 40;
    }
    card.graphics().beginFill(0xFFFFFF);
    card.graphics().drawRect(0, 0, 190, y);
    card.graphics().endFill();
    card.validateNow();
    for (StarRating* r : {none, half, full})
        r->validateNow();
    // The control fills whole stars only; a star also shows fractions.
    half->stars()[2]->setFillAmount(0.5);

    const QImage image = kit::test::renderToImage(card);
    const QColor gold(0xFF, 0xD7, 0x00);
    const QColor grey(0xCC, 0xCC, 0xCC);
    // Samples at a fraction of the 30-pixel box, halfway down. The offsets 0.35 and 0.65 are x
    // 10.5 and 19.5, on either side of the edge where a half fill ends.
    auto at = [&](StarRating* r, int star, double fx) {
        const StarButton* s = r->stars()[star];
        return ui_test::colourAt(image, card, r->x() + s->x() + fx * 30, r->y() + s->y() + 15);
    };
    EXPECT_TRUE(ui_test::near(at(none, 0, 0.5), grey));
    EXPECT_TRUE(ui_test::near(at(half, 1, 0.5), gold));
    EXPECT_TRUE(ui_test::near(at(half, 2, 0.35), gold));
    EXPECT_TRUE(ui_test::near(at(half, 2, 0.65), grey));
    EXPECT_TRUE(ui_test::near(at(full, 4, 0.5), gold));
    EXPECT_FALSE(kit::test::saveScreenshot(card, "star-rating-0-2.5-5").isEmpty());
}

TEST_F(StarRatingTest, TheKeysSetTheRatingOfAFocusableRow)
{
    StarRating* r = addRating(2);
    EXPECT_TRUE(r->focusEnabled()) << "in the Tab order";
    // Masked because a focus policy may carry other bits, such as click focus, beside the Tab one.
    EXPECT_EQ(r->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
    const struct {
        int key;
        int rating;
        const char* why;
    } keys[] = {
        {kit::Keyboard::RIGHT, 3, "Right adds a star"},   {kit::Keyboard::UP, 4, "so does Up"},
        {kit::Keyboard::RIGHT, 5, "up to the last"},      {kit::Keyboard::RIGHT, 5, "and no further"},
        {kit::Keyboard::LEFT, 4, "Left takes one off"},   {kit::Keyboard::NUMBER_0 + 1, 1, "1 sets one star"},
        {kit::Keyboard::DOWN, 0, "Down takes the last off"}, {kit::Keyboard::LEFT, 0, "and no further"},
        {kit::Keyboard::END, 5, "End: all stars"},        {kit::Keyboard::NUMPAD_0 + 3, 3, "a keypad digit"},
        {kit::Keyboard::NUMBER_0 + 6, 3, "a digit above the stars does nothing"},
        {kit::Keyboard::HOME, 0, "Home: none"},           {kit::Keyboard::A, 0, "another key does nothing"},
    };
    // The keys act one after another on the same row, so each expected rating builds on the line
    // before it: 2, 3, 4, 5, 5, 4, 1 and so on. Four of the thirteen keys leave the rating alone,
    // which gives the nine changes checked below. Inserting a key shifts the expectations after
    // it.
    for (const auto& k : keys) {
        kit::KeyboardEvent down(kit::KeyboardEvent::KEY_DOWN, k.key);
        r->dispatchEvent(down);
        EXPECT_EQ(r->rating(), k.rating) << k.why;
    }
    stage->validateNow();
    EXPECT_EQ(filled(*r), 0);
    EXPECT_EQ(changes, 9) << "one change for each key that changed the rating";

    StarRating* still = addRating(2, false);
    EXPECT_FALSE(still->focusEnabled()) << "a rating only shown takes no focus";
    kit::KeyboardEvent right(kit::KeyboardEvent::KEY_DOWN, kit::Keyboard::RIGHT);
    // Sent to the row directly, so it is the row's own handling that must ignore the key, not just
    // the lack of focus.
    still->dispatchEvent(right);
    EXPECT_EQ(still->rating(), 2);
}
