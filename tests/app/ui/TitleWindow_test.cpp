// The titled pop-up window: header parts, closing by button and keys, dragging by the
// header, style properties, subclassing and looks.
#include "ui/Spacer.h"
#include "ui/TitleWindow.h"

#include "UiTest.h"
#include "kit/controls/Button.h"
#include "kit/controls/Label.h"
#include "kit/controls/TextInput.h"
#include "kit/events/Keyboard.h"
#include "kit/events/KeyboardEvent.h"
#include "kit/events/MouseEvent.h"
#include "kit/layout/HorizontalLayout.h"
#include "kit/layout/LayoutGroup.h"
#include "kit/layout/VerticalLayout.h"
#include "kit/popups/PopUpManager.h"
#include "kit/testing/Screenshot.h"
#include "themes/AppTheme.h"

#include <functional>

using tesmora::TitleWindow;

namespace {

// A pop-up as the program's popups are made: content and footer first, the base last.
class NoticePopup : public TitleWindow {
public:
    // Both values are set before any header exists, so the window has to keep them and hand them
    // to the title and button it builds later.
    NoticePopup()
    {
        set_title("Notice");
        set_closeEnabled(true);
    }
    // Null, like ok, until initialize has run; show() validates the window, so tests can use both
    // after it returns.
    kit::TextInput* field = nullptr;
    kit::Button* ok = nullptr;
    // True if the header was still missing when the subclass had finished its own content.
    bool contentBeforeHeader = false;
    int ownCloseHandlerRuns = 0;
    // When set, the handler below leaves out the base call, so the button's click sends no CLOSE.
    bool overrideCloseButton = false;

protected:
    // Builds the layout, body and footer first and calls the base last. The base creates the
    // header, so it finds the footer already in place.
    void initialize() override
    {
        // No skin of its own: the window takes the kit's panel look (a raised surface).
        auto column = std::make_shared<kit::VerticalLayout>();
        column->setPadding(14);
        // The body's text starts where the header's title does.
        column->set_paddingLeft(10);
        column->set_paddingRight(10);
        column->set_gap(10);
        set_layout(column);
        auto* text = new kit::Label("Your collection is stored on this computer only.");
        addChild(text);
        field = new kit::TextInput(QString(), "your name");
        field->set_width(260);
        addChild(field);
        auto* footer = new kit::LayoutGroup;
        auto row = std::make_shared<kit::HorizontalLayout>();
        row->setPadding(10);
        row->set_horizontalAlign(kit::HorizontalAlign::RIGHT);
        footer->set_layout(row);
        ok = new kit::Button("OK");
        footer->addChild(ok);
        set_footer(footer);
        // Must stay ahead of the base call, after which the header exists and this would record
        // false.
        contentBeforeHeader = header() == nullptr;
        TitleWindow::initialize();
    }
    // The base version is what dispatches CLOSE, so a subclass that skips it takes over the
    // closing entirely.
    void closeButton_triggerHandler(kit::Event& event) override
    {
        ++ownCloseHandlerRuns;
        if (!overrideCloseButton)
            TitleWindow::closeButton_triggerHandler(event);
    }
};

struct TitleWindowTest : ui_test::WindowTest {
    static void SetUpTestSuite() { tesmora::AppTheme::initializeTheme(); }

    // Shows the given window, or a new W when none is passed. The default type serves show<>(),
    // where a defaulted argument gives the compiler nothing to deduce W from.
    template <typename W = TitleWindow>
    W* show(W* popup = nullptr)
    {
        if (!popup)
            popup = new W;
        popup->setSize(320, 200);
        kit::PopUpManager::addPopUp(popup, stage);
        // Runs the window's initialisation, so the header, title and close button exist once
        // show() returns.
        stage->validateNow();
        // The listener counts into the fixture and checks each CLOSE it hears. It is added after
        // validation, so it hears only what the test itself causes.
        popup->addEventListener(kit::Event::CLOSE, [this](kit::Event& e) {
            ++closes;
            EXPECT_FALSE(e.bubbles());
            EXPECT_FALSE(e.cancelable());
        });
        return popup;
    }
    // Gives null if there is no header or it is not a LayoutGroup, so the first header test
    // asserts on the result before using it.
    kit::LayoutGroup* headerOf(TitleWindow& w) { return dynamic_cast<kit::LayoutGroup*>(w.header()); }
    QPoint inHeader(TitleWindow& w, double x, double y) { return stagePoint(*w.header(), x, y); }

    // Adds up over the whole test unless it is reset, so some expectations below are running
    // totals.
    int closes = 0;
};

} // namespace

TEST_F(TitleWindowTest, HeaderHoldsTitleGapAndCloseButton)
{
    TitleWindow* w = show<>();
    kit::LayoutGroup* header = headerOf(*w);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->variant(), TitleWindow::CHILD_VARIANT_HEADER);
    // The order matters: the spacer stands between the title and the button, and the drag test
    // further down finds the parts by index.
    ASSERT_EQ(header->numChildren(), 3);
    EXPECT_EQ(header->getChildAt(0), w->titleLabel());
    EXPECT_NE(dynamic_cast<tesmora::Spacer*>(header->getChildAt(1)), nullptr);
    EXPECT_EQ(header->getChildAt(2), w->closeButton());
    EXPECT_EQ(w->titleLabel()->variant(), TitleWindow::CHILD_VARIANT_TITLE);
    EXPECT_EQ(w->closeButton()->variant(), TitleWindow::CHILD_VARIANT_CLOSE_BUTTON);
    EXPECT_FALSE(w->closeButton()->focusEnabled());
    EXPECT_EQ(w->styleContext(), QStringLiteral("TitleWindow"));
    EXPECT_TRUE(w->titleLabel()->text().isEmpty()) << "no title, an empty label";
}

TEST_F(TitleWindowTest, SubclassBuildsItsContentBeforeTheHeader)
{
    auto* w = show(new NoticePopup);
    EXPECT_TRUE(w->contentBeforeHeader);
    EXPECT_EQ(w->titleLabel()->text(), QStringLiteral("Notice"));
    EXPECT_TRUE(w->closeButton()->visible());
    // The two children are the label and the text input. Header and footer are not counted among
    // them, so a subclass can index its own content without allowing for either.
    EXPECT_EQ(w->numChildren(), 2) << "the content is the subclass's";
    EXPECT_NE(w->footer(), nullptr);
}

TEST_F(TitleWindowTest, SameValuesInvalidateNothing)
{
    TitleWindow* w = show<>();
    // An empty title and a disabled close button are the defaults, so these two writes change
    // nothing and must not raise the flag.
    w->set_title(QString());
    w->set_closeEnabled(false);
    EXPECT_FALSE(w->isInvalid(kit::InvalidationFlag::DATA));
    w->set_title("About");
    EXPECT_TRUE(w->isInvalid(kit::InvalidationFlag::DATA));
    stage->validateNow();
    EXPECT_EQ(w->titleLabel()->text(), QStringLiteral("About"));
}

TEST_F(TitleWindowTest, CloseButtonFollowsCloseEnabledAndTheWindowsEnabling)
{
    struct Case {
        bool closeEnabled;
        bool windowEnabled;
        bool visible;
        bool buttonEnabled;
    };
    for (const Case& c : {Case{false, true, false, false}, Case{true, true, true, true},
                          Case{true, false, true, false}, Case{false, false, false, false}}) {
        auto* w = new TitleWindow;
        // Both values are set before the window is shown, so this tests how they reach a button
        // that does not exist yet.
        w->set_closeEnabled(c.closeEnabled);
        w->set_enabled(c.windowEnabled);
        show(w);
        EXPECT_EQ(w->closeButton()->visible(), c.visible);
        // A hidden button must also leave the layout, or the header would keep an empty space for
        // it.
        EXPECT_EQ(w->closeButton()->includeInLayout(), c.visible);
        // The button is enabled only if both closing and the window are. With closing on and the
        // window off, it is visible but disabled.
        EXPECT_EQ(w->closeButton()->enabled(), c.buttonEnabled);
        kit::PopUpManager::removePopUp(w);
        delete w;
    }
}

TEST_F(TitleWindowTest, KeysThatClose)
{
    struct Case {
        int keyCode;
        int closes;
        const char* why;
    };
    const Case cases[] = {
        {kit::Keyboard::ESCAPE, 1, "Escape"},
        {kit::Keyboard::BACK, 1, "the back key"},
        {kit::Keyboard::ENTER, 0, "Enter"},
        {kit::Keyboard::A, 0, "a letter"},
    };
    auto* w = show(new NoticePopup);
    w->set_closeEnabled(false); // the keys do not ask the close button
    stage->validateNow();
    for (const Case& c : cases) {
        closes = 0;
        kit::KeyboardEvent key(kit::KeyboardEvent::KEY_DOWN, c.keyCode);
        // Dispatched on the field, so the window has to pick the key up from a descendant and not
        // only from itself.
        w->field->dispatchEvent(key); // from a control inside, as the focus sends it
        EXPECT_EQ(closes, c.closes) << c.why;
    }
    EXPECT_TRUE(kit::PopUpManager::isPopUp(w)) << "closing is the opener's business";
}

TEST_F(TitleWindowTest, EscapeTypedWhileTheFocusIsInside)
{
    auto* w = show(new NoticePopup);
    // Unlike the test above, the keys here are typed at the native window, so they arrive only
    // through whichever control has the focus.
    w->field->setFocus();
    QTest::keyClick(handle, Qt::Key_Escape);
    EXPECT_EQ(closes, 1);
    QTest::keyClick(handle, Qt::Key_Back);
    // The count is not reset between keys: Escape made it 1 and Back makes it 2.
    EXPECT_EQ(closes, 2);

    stage->set_focus(nullptr);
    QTest::keyClick(handle, Qt::Key_Escape);
    EXPECT_EQ(closes, 2) << "a key while the focus is elsewhere is not the window's";
}

TEST_F(TitleWindowTest, CloseButtonDispatchesOneCloseAndRemovesNothing)
{
    auto* w = show(new NoticePopup);
    // The same button is clicked twice. The first click runs the subclass handler and the base,
    // giving one CLOSE; the second runs only the subclass handler, so closes stays at 1 while the
    // handler count reaches 2.
    kit::Button* close = w->closeButton();
    click(stagePoint(*close, close->width() / 2, close->height() / 2));
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(w->ownCloseHandlerRuns, 1) << "the subclass's handler runs";
    EXPECT_TRUE(kit::PopUpManager::isPopUp(w));
    EXPECT_NE(w->stage(), nullptr);

    w->overrideCloseButton = true; // as a popup that removes itself there
    click(stagePoint(*close, close->width() / 2, close->height() / 2));
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(w->ownCloseHandlerRuns, 2);
}

TEST_F(TitleWindowTest, DragByTheHeaderFollowsThePointerWithoutDrift)
{
    auto* w = show(new NoticePopup);
    const double x0 = w->x();
    const double y0 = w->y();
    // Taken before the press as the number to return to, since the stage may already have
    // listeners of its own.
    const int moveListeners = stage->listenerCount(kit::MouseEvent::MOUSE_MOVE);
    const QPoint start = stagePoint(*w->titleLabel(), 5, 5);
    press(start);
    EXPECT_TRUE(w->dragging());
    // Each step is measured from the press point, not from the step before. The third position is
    // therefore x0 + 60, not x0 + 30, and any error that built up from move to move would show.
    for (const QPoint step : {QPoint(10, 3), QPoint(-40, 25), QPoint(60, -30)}) {
        moveTo(start + step);
        EXPECT_EQ(w->x(), x0 + step.x());
        EXPECT_EQ(w->y(), y0 + step.y());
    }
    // Released far outside the window: the stage hears it.
    moveTo(QPoint(470, 310));
    release(QPoint(470, 310));
    EXPECT_FALSE(w->dragging());
    EXPECT_EQ(stage->listenerCount(kit::MouseEvent::MOUSE_MOVE), moveListeners);
    const double x1 = w->x();
    moveTo(QPoint(100, 100));
    EXPECT_EQ(w->x(), x1) << "no longer following";
}

TEST_F(TitleWindowTest, WhereAPressStartsADrag)
{
    auto* w = show(new NoticePopup);
    auto* lookup = new kit::TextInput; // a focusable control placed in the header
    lookup->set_width(60);
    // Inserted between the title and the spacer, which moves the spacer to index 2, where the case
    // below looks for it. The validation that follows gives the input its place before its
    // position is asked for.
    headerOf(*w)->addChildAt(lookup, 1);
    stage->validateNow();
    kit::Button* close = w->closeButton();
    struct Case {
        std::function<QPoint()> at; // where the part is now: a drag moves the window
        bool drags;
        const char* why;
    };
    const Case cases[] = {
        {[&] { return stagePoint(*w->titleLabel(), 3, 3); }, true, "the title, which takes no focus"},
        {[&] { return inHeader(*w, 3, 3); }, true, "the header's padding"},
        {[&] { return stagePoint(*headerOf(*w)->getChildAt(2), 2, 2); }, true, "the spacer"},
        {[&] { return stagePoint(*close, close->width() / 2, close->height() / 2); }, false, "the close button"},
        {[&] { return stagePoint(*lookup, 10, 10); }, false, "a focusable control in the header"},
        {[&] { return stagePoint(*w->field, 10, 10); }, false, "the content is no header"},
    };
    for (const Case& c : cases) {
        const double x0 = w->x();
        // Worked out once for each case and kept through press, move and release. Asking again
        // after the move would give the part's new place, because a drag takes the header along
        // with the pointer.
        const QPoint at = c.at();
        press(at);
        EXPECT_EQ(w->dragging(), c.drags) << c.why;
        moveTo(at + QPoint(7, 0));
        release(at + QPoint(7, 0));
        // The pointer travels 7 pixels, so the window moves by 7 or not at all. The three dragging
        // cases together leave it 21 pixels to the right of where it began.
        EXPECT_EQ(w->x() - x0, c.drags ? 7 : 0) << c.why;
        EXPECT_FALSE(w->dragging());
    }
}

TEST_F(TitleWindowTest, DisposeDuringADragRemovesTheStageListeners)
{
    auto* w = show(new NoticePopup);
    // The dispose and delete checks both compare with these counts, because a listener left on the
    // stage would outlive the window it points to.
    const int moveListeners = stage->listenerCount(kit::MouseEvent::MOUSE_MOVE);
    const int upListeners = stage->listenerCount(kit::MouseEvent::MOUSE_UP);
    const QPoint start = stagePoint(*w->titleLabel(), 5, 5);
    press(start);
    ASSERT_TRUE(w->dragging());
    EXPECT_EQ(stage->listenerCount(kit::MouseEvent::MOUSE_MOVE), moveListeners + 1);
    w->dispose();
    EXPECT_FALSE(w->dragging());
    EXPECT_EQ(stage->listenerCount(kit::MouseEvent::MOUSE_MOVE), moveListeners);
    EXPECT_EQ(stage->listenerCount(kit::MouseEvent::MOUSE_UP), upListeners);
    const double x0 = w->x();
    // The mouse button is still down at this point, so a drag that had survived dispose would
    // carry the window along here.
    moveTo(start + QPoint(20, 20));
    release(start + QPoint(20, 20));
    EXPECT_EQ(w->x(), x0);

    kit::PopUpManager::removePopUp(w);
    delete w; // and a window deleted mid-drag leaves nothing behind either
    // This second window is never disposed by the test. Removing and deleting it in mid-drag must
    // take its move listener off the stage as well.
    auto* other = show(new NoticePopup);
    press(stagePoint(*other->titleLabel(), 5, 5));
    ASSERT_TRUE(other->dragging());
    kit::PopUpManager::removePopUp(other);
    delete other;
    EXPECT_EQ(stage->listenerCount(kit::MouseEvent::MOUSE_MOVE), moveListeners);
    release(QPoint(10, 10));
}

TEST_F(TitleWindowTest, CustomVariantsAreStylePropertiesAppliedOnEveryRefresh)
{
    auto* w = show(new NoticePopup);
    auto* footer = dynamic_cast<kit::Control*>(w->footer());
    ASSERT_NE(footer, nullptr);
    // Kept so that the check after the header's variant is set can show that the footer's was left
    // alone.
    const QString footerBefore = footer->variant();
    w->set_customHeaderVariant("popup-header-alt");
    EXPECT_TRUE(w->isInvalid(kit::InvalidationFlag::STYLES));
    stage->validateNow();
    EXPECT_EQ(headerOf(*w)->variant(), QStringLiteral("popup-header-alt"));
    EXPECT_EQ(footer->variant(), footerBefore) << "no footer variant set";

    w->set_customFooterVariant("popup-footer-alt");
    stage->validateNow();
    EXPECT_EQ(footer->variant(), QStringLiteral("popup-footer-alt"));

    // Any later refresh puts the custom variant back.
    headerOf(*w)->set_variant("something-else");
    // A title change only asks for a data refresh, and that must be enough to put the header's
    // variant back.
    w->set_title("Again");
    stage->validateNow();
    EXPECT_EQ(headerOf(*w)->variant(), QStringLiteral("popup-header-alt"));

    // Once cleared, the property gives back an empty string and no longer the custom name.
    EXPECT_TRUE(w->clearStyle_customHeaderVariant().isEmpty());
}

TEST_F(TitleWindowTest, LooksWithHeaderAndFooter)
{
    auto* w = show(new NoticePopup);
    w->field->set_text("Pat");
    stage->validateNow();
    const QImage image = kit::test::renderToImage(*w);
    // The theme's header strip and the bold dark title.
    EXPECT_TRUE(ui_test::near(ui_test::colourAt(image, *w, w->width() / 2, 4), QColor(0xEA, 0xEA, 0xEA), 6));
    EXPECT_FALSE(kit::test::saveScreenshot(*stage, "title-window-with-header-and-footer").isEmpty());
    kit::PopUpManager::removePopUp(w);
}

TEST_F(TitleWindowTest, LooksWithoutCloseButtonAndWithALongTitle)
{
    auto* w = show(new NoticePopup);
    // Changed after the header is built, so the existing button and title have to follow on the
    // next validation.
    w->set_closeEnabled(false);
    w->set_title("Your collection is stored on this computer only, and nowhere else");
    stage->validateNow();
    // The title keeps to the window: nothing of it is drawn beyond the right edge.
    EXPECT_LE(w->titleLabel()->x() + w->titleLabel()->width(), w->header()->width());
    EXPECT_FALSE(kit::test::saveScreenshot(*stage, "title-window-long-title-no-close").isEmpty());
}
