// Panels: header, content and footer stacked at the panel's width, child variants for
// header and footer, content through the panel's layout, explicit sizes.
#include "ControlsFixture.h"
#include "kit/controls/Button.h"
#include "kit/controls/Label.h"
#include "kit/controls/Panel.h"
#include "kit/controls/ScrollBar.h"
#include "kit/display/Shape.h"
#include "kit/events/Keyboard.h"
#include "kit/events/KeyboardEvent.h"
#include "kit/testing/Screenshot.h"
#include "kit/layout/HorizontalLayout.h"
#include "kit/layout/LayoutGroup.h"
#include "kit/layout/VerticalLayout.h"
#include "kit/layout/VerticalLayoutData.h"

#include <QWheelEvent>

using namespace kit;
using kit::test::ControlsFixture;

namespace {

// Builds panels from a header, content and a footer and checks where the parts end up, which
// height is left for the content and how content too tall for it is cut and scrolled. The room,
// the panel's height less header and footer, is the measure that most scrolling checks rest on.
// The wheel, the bar, the keys and direct calls all move one scroll position, so the tests drive
// it one way and read it another. After children are added to or removed from a placed panel,
// validateNow has to run before sizes or scroll limits are read.
struct PanelTest : ControlsFixture {
    // Returns a group that has no parent yet; the callers hand it straight to set_header or
    // set_footer.
    static LayoutGroup* row(std::initializer_list<Control*> items)
    {
        auto* group = new LayoutGroup;
        group->set_layout(std::make_shared<HorizontalLayout>());
        for (Control* item : items)
            group->addChild(item);
        return group;
    }
    // A panel of 240 by 200 with a title and an OK button around rows of buttons.
    Panel* panelOfRows(int rows)
    {
        auto* panel = new Panel;
        panel->set_header(row({new Label(QStringLiteral("Title"))}));
        panel->set_footer(row({new Button(QStringLiteral("OK"))}));
        auto layout = std::make_shared<VerticalLayout>();
        // Stretches the rows to the content's width, so a bar that takes part of the width makes
        // the rows narrower.
        layout->set_horizontalAlign(HorizontalAlign::JUSTIFY);
        panel->set_layout(layout);
        for (int i = 0; i < rows; ++i)
            panel->addChild(new Button(QStringLiteral("Row %1").arg(i)));
        // A fixed size keeps the panel from growing with its rows, so enough of them are sure to
        // overflow.
        panel->setSize(240, 200);
        return place(panel, 20, 20);
    }
    // Reads both header and footer without a check, so it suits only panels that have the two.
    static double room(const Panel& panel)
    {
        return panel.height() - panel.header()->height() - panel.footer()->height();
    }
    void wheelDown(const DisplayObject* over)
    {
        const QPoint p = centre(over);
        // An angle delta of 120 is one notch of a usual wheel and the minus sign turns it towards
        // the user, that is down. The pixel delta stays empty, as with a plain mouse.
        QWheelEvent down(QPointF(p), QPointF(handle->mapToGlobal(p)), QPoint(), QPoint(0, -120), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        // The event goes to the handle with a position, not to the panel itself, so finding the
        // target under the pointer is tested too. sendEvent returns when the event is handled, and
        // the scroll position can be read at once.
        QCoreApplication::sendEvent(handle, &down);
    }
};

} // namespace

TEST_F(PanelTest, StacksHeaderContentAndFooter)
{
    auto* panel = new Panel;
    auto* header = row({new Label(QStringLiteral("About"))});
    auto* footer = row({new Button(QStringLiteral("OK"))});
    panel->set_header(header);
    panel->set_footer(footer);
    auto* body = new Label(QStringLiteral("A body text that is wider than the title"));
    panel->addChild(body);
    place(panel);
    // Header and footer do not count as children; only content added with addChild does.
    EXPECT_EQ(panel->numChildren(), 1);
    // Children added to the panel really live in its content group, so their own coordinates are
    // relative to that group.
    EXPECT_EQ(body->parent(), panel->contentGroup());
    EXPECT_DOUBLE_EQ(header->y(), 0);
    // Converted through the stage, because the content group's y is relative to its own parent,
    // which need not be the panel.
    EXPECT_DOUBLE_EQ(panel->globalToLocal(panel->contentGroup()->localToGlobal({0, 0})).y, header->height());
    EXPECT_DOUBLE_EQ(footer->y() + footer->height(), panel->height());
    EXPECT_DOUBLE_EQ(header->width(), panel->width()) << "header spans the panel";
    EXPECT_DOUBLE_EQ(footer->width(), panel->width());
    // With no width set, the panel is at least as wide as its widest part, here the body rather
    // than the title.
    EXPECT_GE(panel->width(), body->width());
}

TEST_F(PanelTest, HeaderAndFooterGetTheChildVariantsUnlessTheyHaveOne)
{
    auto* panel = new Panel;
    auto* header = new LayoutGroup;
    auto* footer = new LayoutGroup;
    // Given before the footer is handed over, so the panel finds a variant in place and must leave
    // it alone.
    footer->set_variant(QStringLiteral("own"));
    panel->set_header(header);
    panel->set_footer(footer);
    place(panel);
    EXPECT_EQ(header->variant(), Panel::CHILD_VARIANT_HEADER);
    EXPECT_EQ(footer->variant(), QStringLiteral("own"));
    EXPECT_NE(header->backgroundSkin(), nullptr) << "the default look styles the header strip";
}

TEST_F(PanelTest, ExplicitSizeGivesTheContentWhatIsLeft)
{
    auto* panel = new Panel;
    auto* header = row({new Label(QStringLiteral("Title"))});
    panel->set_header(header);
    auto layout = std::make_shared<VerticalLayout>();
    panel->set_layout(layout);
    panel->addChild(new Label(QStringLiteral("x")));
    panel->setSize(300, 200);
    place(panel);
    EXPECT_DOUBLE_EQ(panel->contentGroup()->width(), 300);
    // There is no footer here, so only the header's height comes off the 200.
    EXPECT_DOUBLE_EQ(panel->contentGroup()->height(), 200 - header->height());
    EXPECT_EQ(panel->contentGroup()->layout(), layout.get());

    // Removing a child hands it back to the caller, who has to delete it. The count then drops to
    // 0 although the header is still there.
    auto* replaced = panel->removeChildAt(0);
    EXPECT_EQ(panel->numChildren(), 0);
    delete replaced;
}

TEST_F(PanelTest, Screenshot)
{
    auto* panel = new Panel;
    auto* header = new LayoutGroup;
    auto* title = new Label(QStringLiteral("About"));
    title->set_variant(Label::VARIANT_HEADING);
    header->addChild(title);
    panel->set_header(header);
    auto* footer = new LayoutGroup;
    footer->addChild(new Button(QStringLiteral("Cancel")));
    auto* ok = new Button(QStringLiteral("OK"));
    ok->set_variant(Button::VARIANT_PRIMARY);
    footer->addChild(ok);
    panel->set_footer(footer);
    auto* text = new Label(QStringLiteral("A panel with a header strip, its content and a footer with buttons "
                                          "aligned to the right."));
    text->set_wordWrap(true);
    text->set_width(296);
    panel->addChild(text);
    // Only the width is fixed; the height follows from header, wrapped text and footer.
    panel->set_width(320);
    place(panel, 20, 20);
    // Made after the panel because it takes its height from it. It would then lie on top, so the
    // next line moves it to index 0, behind the panel.
    auto* sheet = place(new kit::test::Gallery(360, panel->height() + 40), 0, 0);
    stage->setChildIndex(sheet, 0);
    stage->validateNow();
    screenshot(*stage, QStringLiteral("Panel"));

    // Header, content and footer one below the other, each inside the panel; the footer's
    // buttons at its right end.
    const auto top = [](const DisplayObject* o) { return o->localToGlobal({0, 0}).y; };
    const auto bottom = [](const DisplayObject* o) { return o->localToGlobal({0, o->height()}).y; };
    EXPECT_LE(bottom(header), top(text) + 0.5);
    EXPECT_LE(bottom(text), top(footer) + 0.5);
    EXPECT_LE(bottom(footer), bottom(panel) + 0.5);
    EXPECT_LE(text->localToGlobal({text->width(), 0}).x, panel->localToGlobal({panel->width(), 0}).x + 0.5);
    const kit::Point okRight = ok->localToGlobal({ok->width(), 0});
    const kit::Point panelRight = panel->localToGlobal({panel->width(), 0});
    // The 40 pixels leave room for the footer's padding without tying the test to its exact value.
    EXPECT_GT(okRight.x, panelRight.x - 40) << "OK sits at the right end";
}

TEST_F(PanelTest, ContentTallerThanTheRoomIsCutAtTheContentArea)
{
    auto* panel = new Panel;
    panel->setSize(200, 100);
    auto* tall = new Shape;
    tall->graphics().beginFill(0xFF0000);
    tall->graphics().drawRect(0, 0, 200, 300);
    tall->graphics().endFill();
    panel->addChild(tall);
    panel->set_footer(row({new Button(QStringLiteral("OK"))}));
    place(panel);
    const QImage image = kit::test::renderToImage(*panel);
    // Rows of the image count from the image's top, so the footer's y is shifted by the panel's
    // origin to give the row where it begins.
    const int footerTop = panel->origin().y() + int(panel->footer()->y());
    int redAbove = 0;
    int redFromFooterDown = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Only the exact red of the shape counts, so mixed pixels along an edge do not.
            if (image.pixelColor(x, y) == QColor(0xFF, 0, 0))
                ++(y < footerTop ? redAbove : redFromFooterDown);
        }
    }
    // Guards the next check, which an image without any red would pass as well.
    EXPECT_GT(redAbove, 0) << "the content is drawn in its area";
    EXPECT_EQ(redFromFooterDown, 0) << "nothing of it over the footer or below the panel";
}

TEST_F(PanelTest, ContentTallerThanTheRoomScrollsBesideItsBar)
{
    Panel* panel = panelOfRows(20);
    ScrollBar* bar = panel->scrollBar();
    ASSERT_TRUE(bar->visible());
    EXPECT_DOUBLE_EQ(panel->contentGroup()->width() + bar->width(), 240) << "the bar hides no row";
    EXPECT_DOUBLE_EQ(bar->height(), room(*panel));
    // What can be scrolled is the part that does not fit: content 600 high in a room of 120 would
    // scroll up to 480.
    EXPECT_DOUBLE_EQ(panel->maxScrollY(), panel->contentGroup()->height() - room(*panel));
    EXPECT_DOUBLE_EQ(panel->footer()->y() + panel->footer()->height(), 200) << "the footer keeps its place";

    // The pointer is over a button inside the content, so a control under the wheel must not stop
    // the panel from scrolling.
    wheelDown(panel->contentGroup()->getChildAt(2));
    // One notch moves three scroll steps, and the bar's value has to follow along.
    EXPECT_DOUBLE_EQ(panel->scrollY(), 3 * panel->scrollStep());
    EXPECT_DOUBLE_EQ(bar->value(), panel->scrollY());
    // Far beyond any possible end, to show that the value is limited to maxScrollY.
    bar->set_value(1e6);
    EXPECT_DOUBLE_EQ(panel->scrollY(), panel->maxScrollY()) << "the bar scrolls, kept within the content";

    // Scrolled to the end, the last row lies whole just above the footer.
    auto* last = panel->contentGroup()->getChildAt(19);
    // Taken through the stage so that the scroll offset is included; the row's own y does not
    // change with scrolling.
    const double lastBottom = panel->globalToLocal(last->localToGlobal({0, last->height()})).y;
    EXPECT_NEAR(lastBottom, panel->footer()->y(), 1);
    // The first row, scrolled out above the room, is not hit where the header lies.
    const Point inHeader = panel->localToGlobal({60, panel->header()->height() / 2});
    auto* hit = stage->input().targetAt(QPointF(inHeader.x, inHeader.y));
    // Hitting nothing or something else is fine; only a hit inside the content would mean that
    // rows cut off from view still take the mouse.
    EXPECT_FALSE(hit && panel->contentGroup()->contains(dynamic_cast<DisplayObject*>(hit)));

    // The panel still stands at its end, so the first row lies above the room and scrolling has to
    // go all the way back.
    panel->scrollToShow(panel->contentGroup()->getChildAt(0));
    EXPECT_DOUBLE_EQ(panel->scrollY(), 0) << "a row above the room is brought into view";
    screenshot(*panel, QStringLiteral("Panel-scrolled"));
}

TEST_F(PanelTest, ContentThatFitsTakesTheWholeRoomWithoutABar)
{
    Panel* panel = panelOfRows(1);
    auto* filler = new LayoutGroup;
    // Asks for 100 percent of the width and of the height the other rows leave, which works only
    // if the content group is given the whole room and not just the height of its rows.
    filler->set_layoutData(std::make_shared<VerticalLayoutData>(100, 100));
    panel->addChild(filler);
    stage->validateNow();
    EXPECT_FALSE(panel->scrollBar()->visible());
    EXPECT_DOUBLE_EQ(panel->maxScrollY(), 0);
    EXPECT_DOUBLE_EQ(panel->contentGroup()->width(), 240);
    EXPECT_DOUBLE_EQ(panel->contentGroup()->height(), room(*panel));
    EXPECT_GT(filler->height(), 0) << "a percentage height fills what the rows leave";
    // The filler ends at the bottom of the room, so it takes what is left below the first row and
    // not a full room of its own, which would overflow and bring the bar.
    EXPECT_NEAR(filler->y() + filler->height(), room(*panel), 1);

    // Growing past the room brings the bar; shrinking back takes it away again.
    for (int i = 0; i < 20; ++i)
        panel->addChild(new Button(QStringLiteral("More %1").arg(i)));
    stage->validateNow();
    EXPECT_TRUE(panel->scrollBar()->visible());
    // Scrolled to the end before the rows go, so that shrinking also has to bring the position
    // back to 0. Otherwise the remaining rows would stay shifted out of view.
    panel->set_scrollY(panel->maxScrollY());
    // Stops at two children, the first row and the filler. Removing from the end leaves the
    // earlier indexes as they are.
    while (panel->numChildren() > 2)
        delete panel->removeChildAt(panel->numChildren() - 1);
    stage->validateNow();
    EXPECT_FALSE(panel->scrollBar()->visible());
    EXPECT_DOUBLE_EQ(panel->scrollY(), 0);
    EXPECT_DOUBLE_EQ(panel->contentGroup()->y(), 0);
}

// A panel that scrolls by the keys is a Tab stop only while it has something to scroll;
// the keys scroll it, and a key a control within took stays that control's.
TEST_F(PanelTest, ScrollingByTheKeysWhileThereIsSomethingToScroll)
{
    Panel* panel = panelOfRows(30);
    EXPECT_FALSE(panel->focusEnabled()) << "off by default";
    panel->set_scrollsByKeys(true);
    // The key checks mean nothing without something to scroll, so the test stops here if the rows
    // fit.
    ASSERT_GT(panel->maxScrollY(), 0);
    EXPECT_TRUE(panel->focusEnabled());
    // A row that takes the arrows itself, as a list or a drop-down would.
    auto* taker = dynamic_cast<DisplayObject*>(panel->getChildAt(0));
    ASSERT_NE(taker, nullptr);
    // preventDefault is how a control marks a key as used; the panel must then leave it alone.
    taker->addEventListener(KeyboardEvent::KEY_DOWN, [](Event& e) { e.preventDefault(); });
    // Sends the key either to the panel itself or to the row, from where it has to travel up to
    // the panel.
    const auto press = [panel, taker](int key, bool taken = false) {
        KeyboardEvent down(KeyboardEvent::KEY_DOWN, key, 0, false, false, false);
        (taken ? taker : static_cast<DisplayObject*>(panel))->dispatchEvent(down);
    };
    press(Keyboard::DOWN);
    EXPECT_DOUBLE_EQ(panel->scrollY(), 3 * panel->scrollStep());
    press(Keyboard::DOWN, true);
    EXPECT_DOUBLE_EQ(panel->scrollY(), 3 * panel->scrollStep()) << "a key a control took";
    press(Keyboard::PAGE_DOWN);
    // Asks for more than half a room beyond the last position, so a page may keep some overlap
    // with the one before and its exact length is left open.
    EXPECT_GT(panel->scrollY(), 3 * panel->scrollStep() + room(*panel) / 2) << "most of a view further";
    press(Keyboard::END);
    EXPECT_DOUBLE_EQ(panel->scrollY(), panel->maxScrollY());
    press(Keyboard::PAGE_UP);
    EXPECT_LT(panel->scrollY(), panel->maxScrollY());
    press(Keyboard::HOME);
    EXPECT_DOUBLE_EQ(panel->scrollY(), 0);
    // A key without a scrolling meaning must leave the position where it is.
    press(Keyboard::A);
    EXPECT_DOUBLE_EQ(panel->scrollY(), 0);

    // Keeps the first child, the row that the press lambda still points to, and deletes the others
    // from the end.
    while (panel->numChildren() > 1)
        delete panel->removeChildAt(panel->numChildren() - 1);
    stage->validateNow();
    EXPECT_EQ(panel->maxScrollY(), 0);
    // Being a Tab stop depends on the content as well as the setting: scrolling by keys is still
    // on here, but one row fits the room.
    EXPECT_FALSE(panel->focusEnabled()) << "nothing to scroll: no Tab stop";
}
