// The header search box: its look, the Enter-key picture while there is text, placement.
#include "ui/SearchTextInput.h"

#include "UiTest.h"
#include "kit/assets/Assets.h"
#include "kit/controls/AssetLoader.h"
#include "kit/events/Keyboard.h"
#include "kit/events/KeyboardEvent.h"
#include "kit/skins/RectangleSkin.h"
#include "kit/testing/Screenshot.h"
#include "themes/AppTheme.h"

#include <QLineEdit>

using tesmora::SearchTextInput;

namespace {

// Types into the search box and sets its text by code, and checks its themed look and the
// Enter-key picture, which is visible while the box holds text. The suite setup names the asset
// folder and starts the theme before a box is built. add() gives a box a fixed place and size, and
// type() enters text through the inner line edit and then validates. The placement and pixel tests
// rest on one rule: the picture's 22-pixel box starts 26 pixels before the right edge and is
// centred in the height.
struct SearchTest : ui_test::WindowTest {
    static void SetUpTestSuite()
    {
        kit::Assets::init(QStringLiteral(TESMORA_SOURCE_DIR "/assets/"));
        tesmora::AppTheme::initializeTheme();
    }
    SearchTextInput* add(SearchTextInput* input)
    {
        input->setPosition(20, 20);
        // Sets a height as well, so a test that is after the theme's own height cannot use this
        // helper.
        input->setSize(240, 34);
        stage->addChild(input);
        stage->validateNow();
        return input;
    }
    void type(SearchTextInput& input, const QString& text)
    {
        input.setFocus();
        // The keys go straight to the line edit, so the text changes as it does for a user and
        // each character is a change of its own.
        QTest::keyClicks(input.lineEdit(), text);
        stage->validateNow();
    }
};

} // namespace

TEST_F(SearchTest, TakesTheHeaderSearchLook)
{
    auto* input = new SearchTextInput(QString(), "search title");
    input->setPosition(20, 20);
    // Only the width is given, unlike in add(), so that the height of 26 checked below comes from
    // the theme.
    input->set_width(240);
    stage->addChild(input);
    stage->validateNow();
    EXPECT_EQ(input->variant(), tesmora::AppTheme::THEME_VARIANT_HEADER_SEARCH);
    EXPECT_EQ(input->prompt(), QStringLiteral("search title"));
    EXPECT_EQ(input->getChildIndex(input->imgEnterKey()), input->numChildren() - 1) << "topmost";

    // Styled as the header's search field from the start, not as a plain text input
    // restyled afterwards: its height, its fill, and none of the plain input's state skins.
    EXPECT_EQ(input->height(), 26);
    // The cast gives null for another kind of skin, and the assertion stops the test before the
    // fill is read through it.
    auto* skin = dynamic_cast<kit::RectangleSkin*>(input->backgroundSkin());
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->fill(), kit::FillStyle::SolidColor(0xBAAECC));
    EXPECT_EQ(input->getSkinForState(kit::TextInputState::FOCUSED), nullptr);
    EXPECT_EQ(input->getSkinForState(kit::TextInputState::ERROR), nullptr);
    const QImage image = kit::test::renderToImage(*input);
    EXPECT_TRUE(ui_test::near(ui_test::colourAt(image, *input, 120, 4), QColor(0xBA, 0xAE, 0xCC), 4));
}

TEST_F(SearchTest, EnterKeyPictureShowsWhileThereIsText)
{
    int changes = 0;
    SearchTextInput* input = add(new SearchTextInput(QString(), "search title", [&](kit::Event&) { ++changes; }));
    EXPECT_FALSE(input->imgEnterKey()->visible()) << "new and empty";
    type(*input, "a");
    EXPECT_TRUE(input->imgEnterKey()->visible()) << "first character";
    type(*input, "bba");
    EXPECT_TRUE(input->imgEnterKey()->visible());
    // Four Backspaces delete "abba" one character at a time. No validation follows them, so the
    // picture has to react to the change itself.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(input->lineEdit(), Qt::Key_Backspace);
    EXPECT_FALSE(input->imgEnterKey()->visible()) << "last character deleted";
    // One change for "a", three for "bba" and four for the Backspaces make 8. The count is checked
    // before the text is set by code, so those calls play no part in it.
    EXPECT_EQ(changes, 8) << "the constructor's listener hears every change";

    input->set_text("set by code");
    EXPECT_TRUE(input->imgEnterKey()->visible());
    input->set_text(QString());
    EXPECT_FALSE(input->imgEnterKey()->visible());

    // No change comes after the construction here, so the control must look at its first text by
    // itself.
    SearchTextInput* filled = add(new SearchTextInput("already", "search title"));
    EXPECT_TRUE(filled->imgEnterKey()->visible()) << "text given at construction counts too";
}

TEST_F(SearchTest, PictureStaysAtTheRightEndWhenResized)
{
    SearchTextInput* input = add(new SearchTextInput);
    struct Case {
        double w, h;
    };
    // At 240 x 34 the picture is at x 240 - 26 = 214 and y (34 - 22) / 2 = 6. At height 22 it
    // fills the control from top to bottom, with y 0.
    for (const Case& c : {Case{240, 34}, Case{180, 40}, Case{300, 22}}) {
        input->setSize(c.w, c.h);
        stage->validateNow();
        EXPECT_EQ(input->imgEnterKey()->x(), c.w - 26) << c.w;
        EXPECT_EQ(input->imgEnterKey()->y(), (c.h - 22) * 0.5) << c.h;
    }
}

TEST_F(SearchTest, EnterChangesNothingInTheControl)
{
    SearchTextInput* input = add(new SearchTextInput);
    type(*input, "abbey");
    int changes = 0;
    int enterKeys = 0;
    // Added after the typing, so the five characters are not counted.
    input->addEventListener(kit::Event::CHANGE, [&](kit::Event&) { ++changes; });
    input->addEventListener(kit::KeyboardEvent::KEY_DOWN, [&](kit::Event& e) {
        // Adds 1 for Enter and 0 for another key. The cast relies on KEY_DOWN being dispatched
        // with a KeyboardEvent.
        enterKeys += static_cast<kit::KeyboardEvent&>(e).keyCode() == kit::Keyboard::ENTER;
    });
    QTest::keyClick(handle, Qt::Key_Return); // through the window, as the kit routes keys
    EXPECT_EQ(enterKeys, 1) << "the owner hears the key";
    EXPECT_EQ(input->text(), QStringLiteral("abbey"));
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(input->imgEnterKey()->visible());
}

TEST_F(SearchTest, LooksWithText)
{
    SearchTextInput* input = add(new SearchTextInput(QString(), "search title"));
    EXPECT_FALSE(kit::test::saveScreenshot(*input, "search-text-input-empty").isEmpty());
    type(*input, "Kind of Blue");
    EXPECT_FALSE(kit::test::saveScreenshot(*input, "search-text-input-with-text").isEmpty());
    type(*input, " and other sessions of the late fifties");
    EXPECT_FALSE(kit::test::saveScreenshot(*input, "search-text-input-long-text").isEmpty());
    // The long text could put a letter where the fill is sampled below, so the short one is put
    // back before the pixels are checked.
    input->set_text(QStringLiteral("Kind of Blue"));
    const QImage image = kit::test::renderToImage(*input);
    // The key cap's dark return arrow lies in the picture's 22-pixel box, whose left edge
    // is 26 pixels from the control's right edge, vertically centred.
    const double left = input->width() - 26;
    const double top = (input->height() - 22) * 0.5;
    const QColor arrow(0x4A, 0x4A, 0x57);
    bool arrowDrawn = false;
    // Looks for one pixel near the arrow's colour and stops at the first hit. The exact shape of
    // the arrow stays open, so redrawing the picture does not break the test as long as the colour
    // remains.
    for (int y = 0; y < 22 && !arrowDrawn; ++y) {
        for (int x = 0; x < 22 && !arrowDrawn; ++x)
            arrowDrawn = ui_test::near(ui_test::colourAt(image, *input, left + x, top + y), arrow, 24);
    }
    EXPECT_TRUE(arrowDrawn);
    const QColor fill(0xBA, 0xAE, 0xCC);
    EXPECT_TRUE(ui_test::near(ui_test::colourAt(image, *input, left - 4, input->height() / 2), fill, 4))
        << "the header search field's fill beside the picture";
}

TEST_F(SearchTest, DisposedInputNoLongerFollowsItsText)
{
    SearchTextInput* input = add(new SearchTextInput);
    input->dispose();
    // The control still takes text after dispose, but the picture, hidden since the box was empty,
    // no longer reacts to it.
    input->set_text("typed after dispose");
    EXPECT_FALSE(input->imgEnterKey()->visible());
}
