// Every control takes its look from the themes by class and variant: an application
// theme's style for (class, variant) wins, and what it leaves alone keeps the kit's
// default look (drop-downs and combo boxes get theirs through their parts' variants).
#include "ControlsFixture.h"
#include "kit/controls/Alert.h"
#include "kit/controls/AssetLoader.h"
#include "kit/controls/Button.h"
#include "kit/controls/Callout.h"
#include "kit/controls/Check.h"
#include "kit/controls/ComboBox.h"
#include "kit/controls/DatePicker.h"
#include "kit/controls/FormItem.h"
#include "kit/controls/HProgressBar.h"
#include "kit/controls/Label.h"
#include "kit/controls/NumericStepper.h"
#include "kit/controls/Panel.h"
#include "kit/controls/PopUpListView.h"
#include "kit/controls/Radio.h"
#include "kit/controls/ScrollContainer.h"
#include "kit/controls/TextArea.h"
#include "kit/controls/TextInput.h"
#include "kit/controls/ToggleButton.h"

#include <functional>
#include <map>

using namespace kit;
using kit::test::ControlsFixture;

namespace {

// Checks how a theme's style for a class and variant reaches the controls. Each kind pairs a style
// context with a factory; the application theme gets a recording function per kind, which files
// the styled control's pointer in a map under that context. One test counts pointers in that map,
// the other compares a button's text format before and after variant changes. The theme is
// installed before any control is placed, because place() validates at once and the results are
// read right after.
const QString APP_VARIANT = QStringLiteral("app-variant");

struct Kind {
    QString styleContext;
    std::function<Control*()> make;
};

template <typename C>
Kind kind()
{
    // The lambda captures nothing, so C needs a default constructor; whoever calls make owns the
    // new control until it is given a parent.
    return {C::STYLE_CONTEXT, [] { return new C; }};
}

struct ControlThemeTest : ControlsFixture {
    // Who the application theme styled, by style context.
    std::map<QString, std::vector<Control*>> styled;

    void installAppTheme(const std::vector<Kind>& kinds)
    {
        auto app = std::make_shared<ClassVariantTheme>();
        for (const Kind& k : kinds) {
            const QString context = k.styleContext;
            // The context is captured by value because k ends with the loop, while the function
            // runs later, when a control is styled.
            app->setStyleFunction(context, APP_VARIANT, [this, context](Control& c) { styled[context].push_back(&c); });
        }
        Theme::setTheme(app);
    }
    // The style functions hold this, so the theme is taken off here, before styled and then the
    // base fixture's window are destroyed.
    ~ControlThemeTest() override { Theme::setTheme(nullptr); }
};

} // namespace

TEST_F(ControlThemeTest, ApplicationVariantWinsAndTheRestKeepsTheDefaultLook)
{
    const std::vector<Kind> kinds = {
        kind<Label>(),          kind<Button>(),         kind<ToggleButton>(), kind<Check>(),
        kind<Radio>(),          kind<TextInput>(),      kind<TextArea>(),     kind<PopUpListView>(),
        kind<ComboBox>(),       kind<NumericStepper>(), kind<DatePicker>(),   kind<Panel>(),
        kind<ScrollContainer>(), kind<FormItem>(),      kind<HProgressBar>(), kind<AssetLoader>(),
        kind<Callout>(),
    };
    installAppTheme(kinds);
    for (const Kind& k : kinds) {
        Control* themed = k.make();
        themed->set_variant(APP_VARIANT);
        place(themed);
        Control* plain = place(k.make(), 10, 240);
        // Both controls are alive at this point, so their addresses differ and one cannot be
        // counted as the other.
        const auto& calls = styled[k.styleContext];
        EXPECT_EQ(std::count(calls.begin(), calls.end(), themed), 1)
            << k.styleContext.toStdString() << ": the application's variant styles it once";
        EXPECT_EQ(std::count(calls.begin(), calls.end(), plain), 0)
            << k.styleContext.toStdString() << ": without the variant, the kit's look";
        stage->removeChild(themed);
        stage->removeChild(plain);
        delete themed;
        delete plain;
    }
}

TEST_F(ControlThemeTest, ChangingTheVariantRestylesTheControl)
{
    installAppTheme({kind<Button>()});
    auto* button = place(new Button(QStringLiteral("Later")));
    // Read after place() has validated, so this is the format of the look without a variant.
    const TextFormat defaultFormat = button->textFormat();
    Theme::theme()->setStyleFunction<Button>(APP_VARIANT, [](Button& b) {
        b.set_textFormat(TextFormat(QStringLiteral("Arial"), 20, 0xCF222E));
    });
    button->set_variant(APP_VARIANT);
    stage->validateNow();
    EXPECT_EQ(button->textFormat().size, 20);
    // A null string stands for no variant; the whole format is compared afterwards, not just the
    // size that was changed.
    button->set_variant(QString());
    stage->validateNow();
    EXPECT_EQ(button->textFormat(), defaultFormat) << "back to the kit's default look";
}
