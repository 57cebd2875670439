// The application theme's installation, its registry, the lookup it relies on, and the
// styles for text: labels, links, form items and check boxes.
#include "ThemeFixture.h"
#include "ui/TitleWindow.h"

#include "kit/controls/Button.h"
#include "kit/controls/Check.h"
#include "kit/controls/FormItem.h"
#include "kit/controls/Label.h"
#include "kit/controls/TextInput.h"
#include "kit/display/Shape.h"
#include "kit/layout/LayoutGroup.h"
#include "kit/skins/MultiSkin.h"
#include "kit/skins/RectangleSkin.h"
#include "kit/skins/UnderlineSkin.h"
#include "platform/Trace.h"

#include <QFontInfo>

using namespace tesmora;
using kit::TextFormat;
using tesmora::test::ThemeFixture;

namespace {

struct AppThemeTest : ThemeFixture {};

const TextFormat BLACK_ARIAL_14(QStringLiteral("Arial"), 14, 0x000000);

} // namespace

// The fixture's constructor has already called initializeTheme(), so the theme exists before the
// first line runs and the call below is a repeat.
TEST_F(AppThemeTest, InstalledOnceAsThePrimaryTheme)
{
    AppTheme* first = AppTheme::instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(kit::Theme::theme(), first);
    AppTheme::initializeTheme();
    EXPECT_EQ(AppTheme::instance(), first) << "a second call keeps the installed theme";
    EXPECT_EQ(kit::Theme::theme(), first);
}

TEST_F(AppThemeTest, RegistryInItsOrder)
{
    using Key = kit::ClassVariantTheme::Key;
    // The keys are written out as literals rather than taken from the constants, so a changed
    // constant shows up here as a failure. An empty second field stands for the style of a control
    // without a variant.
    const std::vector<Key> expected = {
        {QStringLiteral("Check"), {}},
        {QStringLiteral("FormItem"), {}},
        {QStringLiteral("ToggleButton"), QStringLiteral("tabBar_tab")},
        {QStringLiteral("TextInput"), QStringLiteral("header-search-input")},
        {QStringLiteral("Button"), QStringLiteral("header-search-dropdown")},
        {QStringLiteral("TabBar"), QStringLiteral("root-section-tabbar-styles")},
        {QStringLiteral("ToggleButton"), QStringLiteral("root-section-tabbar-tab-styles")},
        {QStringLiteral("Label"), {}},
        {QStringLiteral("Button"), QStringLiteral("button-large-green-theme")},
        {QStringLiteral("Label"), QStringLiteral("kestrane-standard-text-link")},
        {QStringLiteral("TextInput"), {}},
        {QStringLiteral("ComboBox"), {}},
        {QStringLiteral("NumericStepper"), {}},
        {QStringLiteral("GridView"), QStringLiteral("borderless")},
        {QStringLiteral("LayoutGroupItemRenderer"), QStringLiteral("grid-view-row-styles")},
        {QStringLiteral("SortOrderHeaderRenderer"), QStringLiteral("gridView_headerRenderer")},
        {QStringLiteral("LayoutGroup"), QStringLiteral("notification-box-style")},
        {QStringLiteral("LayoutGroup"), QStringLiteral("titleWindow--header")},
        {QStringLiteral("Label"), QStringLiteral("titleWindow--title")},
        {QStringLiteral("Button"), QStringLiteral("titleWindow--closeButton")},
    };
    const std::vector<Key> registered = AppTheme::instance()->entries();
    // Stops the test on a mismatch, because the loop below indexes both lists up to the expected
    // size.
    ASSERT_EQ(registered.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(registered[i].styleContext, expected[i].styleContext) << "row " << i + 1;
        EXPECT_EQ(registered[i].variant, expected[i].variant) << "row " << i + 1;
    }
}

// The rows show the order of precedence: a variant the application registers wins, then a variant
// the kit knows, and a name known to neither ends at the application's plain label.
TEST_F(AppThemeTest, LabelLookup)
{
    struct Case {
        QString variant;
        TextFormat expected;
        const char* why;
    };
    const Case cases[] = {
        {{}, BLACK_ARIAL_14, "no variant: the application's plain label"},
        {QStringLiteral("no-such-variant"), BLACK_ARIAL_14, "an unregistered variant falls to the plain label"},
        {AppTheme::THEME_VARIANT_TEXT_LINK, TextFormat(QStringLiteral("Arial"), 14, 0x000000, false, false, true),
         "the link variant is underlined"},
        {kit::Label::VARIANT_HEADING, defaults().headingTextFormat(), "a kit variant keeps the kit's look"},
        {TitleWindow::CHILD_VARIANT_TITLE, TextFormat(QStringLiteral("Arial"), 14, 0x292929, true),
         "the popup window's title"},
    };
    for (const Case& c : cases) {
        // styled() sets the variant before it initialises the control, so the style is looked up
        // once, with the variant in place.
        auto label = styled<kit::Label>(c.variant);
        EXPECT_EQ(label->textFormat(), c.expected) << c.why;
    }
}

// Text inputs have a plain application style to fall back on and buttons have none, so the same
// lookup ends differently for the two.
TEST_F(AppThemeTest, TextInputAndButtonLookup)
{
    auto search = styled<kit::TextInput>(kit::TextInput::VARIANT_SEARCH);
    auto* searchSkin = dynamic_cast<kit::RectangleSkin*>(search->backgroundSkin());
    ASSERT_NE(searchSkin, nullptr);
    // A radius of half the control's height makes each end a half circle, which tells the kit's
    // search look from other rectangular skins.
    EXPECT_EQ(searchSkin->cornerRadius(), defaults().controlHeight() / 2)
        << "the kit's search field keeps its round ends, not the application's input style";
    // A skin for the focused state is the mark of the application's input style. It is absent here
    // and present on the field below, so the pair shows which style each one received.
    EXPECT_EQ(search->getSkinForState(kit::TextInputState::FOCUSED), nullptr);

    auto field = styled<kit::TextInput>(QStringLiteral("no-such-variant"));
    EXPECT_NE(field->getSkinForState(kit::TextInputState::FOCUSED), nullptr)
        << "an unregistered variant gets the application's input style";

    // No plain Button style here: buttons keep the kit's look, variants and all.
    auto plain = styled<kit::Button>();
    auto* plainSkin = dynamic_cast<kit::RectangleSkin*>(plain->backgroundSkin());
    ASSERT_NE(plainSkin, nullptr);
    // The expected fills are read from the installed default look, so the checks follow the kit if
    // its palette changes.
    EXPECT_EQ(plainSkin->fill(), kit::FillStyle::SolidColor(defaults().controlColor()));
    auto primary = styled<kit::Button>(kit::Button::VARIANT_PRIMARY);
    auto* primarySkin = dynamic_cast<kit::RectangleSkin*>(primary->backgroundSkin());
    ASSERT_NE(primarySkin, nullptr);
    EXPECT_EQ(primarySkin->fill(), kit::FillStyle::SolidColor(defaults().accentColor()));
}

// The three groups cover a variant of the application, a variant of the kit and one known to
// neither. Without a plain LayoutGroup style the last one ends up with no background at all.
TEST_F(AppThemeTest, LayoutGroupLookup)
{
    auto notification = styled<kit::LayoutGroup>(AppTheme::THEME_NOTIFICATION_ROW);
    auto* box = dynamic_cast<kit::RectangleSkin*>(notification->backgroundSkin());
    ASSERT_NE(box, nullptr) << "a registered variant gets the application's style";
    EXPECT_EQ(box->fill(), kit::FillStyle::SolidColor(0xFFFFCC));

    auto toolBar = styled<kit::LayoutGroup>(kit::LayoutGroup::VARIANT_TOOL_BAR);
    EXPECT_NE(dynamic_cast<kit::UnderlineSkin*>(toolBar->backgroundSkin()), nullptr)
        << "a variant only the kit knows keeps the kit's look";

    auto unknown = styled<kit::LayoutGroup>(QStringLiteral("no-such-variant"));
    EXPECT_EQ(unknown->backgroundSkin(), nullptr) << "no plain LayoutGroup style here: the default look's";
}

TEST_F(AppThemeTest, FormItem)
{
    auto item = styled<kit::FormItem>();
    EXPECT_TRUE(item->wordWrap());
    EXPECT_EQ(item->paddingTop(), 2);
    EXPECT_EQ(item->paddingRight(), 2);
    EXPECT_EQ(item->paddingBottom(), 2);
    EXPECT_EQ(item->paddingLeft(), 2);
    EXPECT_EQ(item->textFormat(), TextFormat(QStringLiteral("Arial"), 14, 0x999999, true, false, false, {}, {},
                                             kit::TextFormatAlign::RIGHT, 0, 20));

    // Width and height are what layout sees, while paintBounds() covers the strokes as well. The
    // marker therefore takes up 8 by 7 but paints to 11 or further on the right.
    auto* marker = dynamic_cast<kit::Shape*>(item->requiredSkin());
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->width(), 8) << "the invisible rectangle gives the marker its size";
    EXPECT_EQ(marker->height(), 7);
    EXPECT_GE(marker->graphics().paintBounds().right(), 11) << "while the strokes reach beyond it";

    // Styles can run again on a living control. Comparing the pointers shows that the second run
    // keeps the existing shape instead of building another.
    item->applyStyles();
    EXPECT_EQ(item->requiredSkin(), marker) << "styled again, the item keeps its one marker";
}

TEST_F(AppThemeTest, FormItemMarkerIsDrawnInTheDangerColour)
{
    // Built by hand because styled() can only use the default constructor, and this item needs
    // arguments.
    auto item = std::make_unique<kit::FormItem>(QStringLiteral("Title"), nullptr, true);
    item->initializeNow();
    auto* marker = dynamic_cast<kit::Shape*>(item->requiredSkin());
    ASSERT_NE(marker, nullptr);
    // Only the marker is rendered, so a matching pixel cannot come from the item's text.
    const QImage image = kit::test::renderToImage(*marker);
    bool danger = false;
    for (int y = 0; y < image.height() && !danger; ++y) {
        for (int x = 0; x < image.width() && !danger; ++x) {
            const QColor c = image.pixelColor(x, y);
            // Thin slanted strokes may leave few fully opaque pixels, so an alpha above 200 is
            // enough. The colour itself must still match exactly, and one such pixel ends both
            // loops.
            danger = c.alpha() > 200 && (c.rgb() & 0xFFFFFF) == defaults().dangerTextColor();
        }
    }
    EXPECT_TRUE(danger) << "the asterisk's strokes are the default look's danger colour";
}

TEST_F(AppThemeTest, CheckBoxHasExactlyOneDrawnTick)
{
    auto check = styled<kit::Check>();
    EXPECT_EQ(check->textFormat(), TextFormat(QStringLiteral("Arial"), 14));
    // The applyStyles() call at the end of the first pass sets up the second, which repeats the
    // same checks. A style that added a tick on each run would then show two children.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "first styling" : "styled again");
        // Fetched anew in each pass, since restyling may put another icon in place of the first.
        auto* icon = dynamic_cast<kit::MultiSkin*>(check->icon());
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->minWidth(), 20);
        EXPECT_EQ(icon->minHeight(), 20);
        auto* selected = dynamic_cast<kit::ProgrammaticSkin*>(icon->selectedView());
        ASSERT_NE(selected, nullptr);
        EXPECT_EQ(selected->minWidth(), 20);
        // Must hold before getChildAt(0) is called, so a wrong count stops the test.
        ASSERT_EQ(selected->numChildren(), 1) << "the default mark goes, the drawn tick is the only child";
        auto* tick = dynamic_cast<kit::Shape*>(selected->getChildAt(0));
        ASSERT_NE(tick, nullptr);
        // The icon is 20 wide and high, so 10 and 10 put the tick's own origin at the centre of
        // the box.
        EXPECT_EQ(tick->x(), 10);
        EXPECT_EQ(tick->y(), 10);
        EXPECT_EQ(tick->rotation(), 45);
        check->applyStyles();
    }
}

TEST_F(AppThemeTest, SelectedCheckShowsTheTickInTheTextColour)
{
    auto check = styled<kit::Check>();
    // The selection alone changes no picture: validation has to run before the icon shows its
    // selected view.
    check->set_selected(true);
    check->validateNow();
    // The tick's long bar crosses the box's centre.
    kit::DisplayObject* icon = check->icon();
    ASSERT_NE(icon, nullptr);
    // The offset of 10 is half the icon's 20, added to the icon's position because rgbAt() takes
    // points local to the check box. A transparent pixel comes back as 0xFF000000, so an unpainted
    // centre cannot pass for black text.
    EXPECT_EQ(test::rgbAt(*check, icon->x() + 10, icon->y() + 10), defaults().textColor());
}

namespace {

// Holds the lines from the trace sink. It outlives each fixture, so the constructor below has to
// empty it before a test starts.
QStringList& traced()
{
    static QStringList lines;
    return lines;
}

// Another fallback theme than the kit's default look: no default styles, no values.
struct WithoutTheDefaultLook : ThemeFixture {
    WithoutTheDefaultLook()
    {
        // The base constructor has just installed the default look, so this must come after it.
        // The next fixture's base constructor puts the default look back, and nothing needs
        // restoring here.
        kit::Theme::setFallbackTheme(std::make_shared<kit::ClassVariantTheme>());
        traced().clear();
        platform::setTraceSink([](const QString& line) { traced().push_back(line); });
    }
    // The sink is global. Left in place, it would go on collecting lines from the tests that
    // follow.
    ~WithoutTheDefaultLook() override { platform::setTraceSink(nullptr); }
};

} // namespace

TEST_F(WithoutTheDefaultLook, StylesTraceWhatIsMissingAndApplyTheirOwnSettings)
{
    auto check = styled<kit::Check>();
    EXPECT_EQ(check->textFormat(), TextFormat(QStringLiteral("Arial"), 14)) << "the application's settings still apply";
    // The check box style works on the icon that the default look supplies, so without that look
    // there is none to hold a tick.
    EXPECT_EQ(check->icon(), nullptr);

    auto search = styled<kit::TextInput>(AppTheme::THEME_VARIANT_HEADER_SEARCH);
    search->validateNow();
    // The height comes from the application's own settings, since the fallback theme in use here
    // supplies no values.
    EXPECT_EQ(search->height(), 26);
    ASSERT_NE(dynamic_cast<kit::RectangleSkin*>(search->backgroundSkin()), nullptr);

    auto item = styled<kit::FormItem>();
    EXPECT_NE(item->requiredSkin(), nullptr) << "the marker's colour comes from a default look of the theme's own";

    EXPECT_FALSE(traced().filter(QStringLiteral("no style for Check")).isEmpty()) << traced().join('\n').toStdString();
    // The control carries the header search variant, yet the trace names "search": the
    // application's style asks for the kit's search style as its base. filter() keeps lines that
    // contain the text, so the rest of the wording is free to change.
    EXPECT_FALSE(traced().filter(QStringLiteral("no style for TextInput \"search\"")).isEmpty());
}

TEST_F(AppThemeTest, TheArialFaceIsLiberationSansAndTheMetricsHold)
{
    // QFontInfo describes the face that Qt really found, not the one asked for. The format asks
    // for Arial, and Liberation Sans, which has the same character widths, must be what answers.
    const QFontInfo face(TextFormat(AppTheme::DEFAULT_FONT, AppTheme::FONT_SIZE).toQFont());
    EXPECT_EQ(face.family(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(face.pixelSize(), 14);

    // Heights the views are laid out for: the text fits inside them.
    auto input = styled<kit::TextInput>();
    // Text is set before measuring, so a font too tall for the field would show in the height.
    input->set_text(QStringLiteral("Kind of Blue"));
    input->validateNow();
    EXPECT_EQ(input->height(), 30);
    auto search = styled<kit::TextInput>(AppTheme::THEME_VARIANT_HEADER_SEARCH);
    search->set_text(QStringLiteral("Kind of Blue"));
    search->validateNow();
    EXPECT_EQ(search->height(), 26);
    auto green = styled<kit::Button>(AppTheme::THEME_BUTTON_LARGE_GREEN);
    green->set_text(QStringLiteral("Connect"));
    green->validateNow();
    // The lower bound is 16 for the text plus 4 above and 4 below, 24 in all. The upper bound of
    // 28 leaves 4 more pixels for a line height greater than the font size.
    EXPECT_GE(green->height(), 24);
    EXPECT_LE(green->height(), 28) << "16-pixel text inside paddings of 4";
}
