// Styles of text inputs, drop-downs and number fields.
#include "StageFixture.h"

#include "kit/controls/ComboBox.h"
#include "kit/controls/NumericStepper.h"
#include "kit/controls/TextInput.h"
#include "kit/data/ArrayCollection.h"

using namespace tesmora;
using kit::FillStyle;
using kit::LineStyle;
using kit::TextFormat;
using kit::TextInputState;
using tesmora::test::StageFixture;

namespace {

// Adds nothing to the fixture; it keeps the input tests together under one suite name.
struct InputStyles : StageFixture {};

} // namespace

TEST_F(InputStyles, TextInputSkinsPerState)
{
    auto* input = place(new kit::TextInput(QString(), QStringLiteral("Title")));
    auto* normal = dynamic_cast<kit::RectangleSkin*>(input->backgroundSkin());
    auto* focused = dynamic_cast<kit::RectangleSkin*>(input->getSkinForState(TextInputState::FOCUSED));
    auto* error = dynamic_cast<kit::RectangleSkin*>(input->getSkinForState(TextInputState::ERROR));
    // All three pointers are used without further checks below, so a missing skin or one of
    // another kind ends the test here.
    ASSERT_TRUE(normal && focused && error);

    // An empty glow stands for a skin without filters, not for one whose colour goes unchecked.
    struct Case {
        kit::RectangleSkin* skin;
        double cornerRadius;
        std::optional<quint32> glow;
        const char* state;
    };
    const Case cases[] = {
        {normal, 2, std::nullopt, "normal"},
        {focused, 2, 0x27A5EC, "focused: a blue glow"},
        {error, 4, 0xFF0000, "error: the glow filter's own red, rounder corners"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.skin->fill(), FillStyle::SolidColor(0xFFFFFF)) << c.state;
        EXPECT_EQ(c.skin->border(), LineStyle::SolidColor(2, 0x4B4B4B)) << c.state;
        EXPECT_EQ(c.skin->cornerRadius(), c.cornerRadius) << c.state;
        EXPECT_EQ(c.skin->explicitHeight(), 30) << c.state;
        if (c.glow) {
            // Starts from the kit's default glow and changes the colour only. Because whole lists
            // of filters are compared, a second filter or another blur setting would fail as well.
            kit::GlowFilter expected;
            expected.color = *c.glow;
            EXPECT_EQ(c.skin->filters(), std::vector<kit::GlowFilter>{expected}) << c.state;
        } else {
            EXPECT_TRUE(c.skin->filters().empty()) << c.state;
        }
    }
    // Only the normal skin has a disabled fill, and it is the one a disabled input shows, as the
    // end of this test confirms.
    EXPECT_EQ(normal->disabledFill(), FillStyle::SolidColor(0xCCCCCC));
    EXPECT_FALSE(focused->disabledFill());
    EXPECT_FALSE(error->disabledFill());
    EXPECT_EQ(input->textFormat(), TextFormat(QStringLiteral("Arial"), 14, 0x333333));
    EXPECT_EQ(input->promptTextFormat(), TextFormat(QStringLiteral("Arial"), 14, 0x666666));
    EXPECT_EQ(input->paddingTop(), 6);
    EXPECT_EQ(input->paddingRight(), 6);
    EXPECT_EQ(input->paddingBottom(), 6);
    EXPECT_EQ(input->paddingLeft(), 6);
    EXPECT_EQ(input->height(), 30);

    // The states show their skins.
    EXPECT_EQ(input->currentSkin(), normal);
    input->setFocus();
    // Focus may not arrive within the call that asks for it, so the state is awaited before the
    // skin is validated and read.
    ASSERT_TRUE(tesmora::test::waitFor([&] { return input->currentState() == TextInputState::FOCUSED; }));
    stage->validateNow();
    EXPECT_EQ(input->currentSkin(), focused);
    // The input still has the focus at this point, so this also shows that an error takes
    // precedence over the focus look.
    input->set_errorString(QStringLiteral("Required"));
    stage->validateNow();
    EXPECT_EQ(input->currentSkin(), error);
    // The error is cleared first; otherwise it could still decide which skin the disabled input
    // shows.
    input->set_errorString(std::nullopt);
    input->set_enabled(false);
    stage->validateNow();
    EXPECT_EQ(input->currentSkin(), normal);
    // At 4 from the top the point is inside the frame of 2 and above the text, which starts after
    // a padding of 6, so it reads the bare fill.
    EXPECT_EQ(test::rgbAt(*input, input->width() / 2, 4), 0xCCCCCCu) << "disabled: the normal skin's grey fill";
}

TEST_F(InputStyles, HeaderSearchInputStartsFromTheKitsSearchField)
{
    auto search = styled<kit::TextInput>(AppTheme::THEME_VARIANT_HEADER_SEARCH);
    auto* skin = dynamic_cast<kit::RectangleSkin*>(search->backgroundSkin());
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->fill(), FillStyle::SolidColor(0xBAAECC));
    EXPECT_EQ(skin->border(), LineStyle::SolidColor(1, 0x9D8BB9));
    EXPECT_EQ(skin->cornerRadius(), 5);
    // A null skin here shows that the variant does not build on the application's plain input,
    // which has a skin of its own for focus.
    EXPECT_EQ(search->getSkinForState(TextInputState::FOCUSED), nullptr)
        << "none of the application input's settings";
    // This input is not placed on the stage, so it must be validated by hand before its height
    // means anything.
    search->validateNow();
    EXPECT_EQ(search->height(), 26) << "not the application input's 30";

    // What the kit's search style gave it stays, with the text size set.
    auto kitSearch = styled<kit::TextInput>(kit::TextInput::VARIANT_SEARCH);
    // The kit's search format is the base for all three texts. Prompt and disabled text are copies
    // that change the colour only, so font and size must agree throughout.
    TextFormat expected = kitSearch->textFormat();
    expected.size = AppTheme::FONT_SIZE;
    EXPECT_EQ(search->textFormat(), expected);
    EXPECT_EQ(search->paddingLeft(), kitSearch->paddingLeft());
    // The kit's greys are hard to read on the purple: the prompt and disabled text are
    // darker purples of the same size.
    TextFormat prompt = expected;
    prompt.color = 0x4A3F5C;
    EXPECT_EQ(search->promptTextFormat(), prompt);
    TextFormat disabled = expected;
    disabled.color = 0x5C5070;
    EXPECT_EQ(search->disabledTextFormat(), disabled);
    // Focus and error show in the frame, as thin as at rest.
    EXPECT_EQ(skin->getBorderForState(TextInputState::FOCUSED), LineStyle::SolidColor(1, 0x5E4A86));
    // Focus and error are borders within the one skin, so the fill and the corners of 5 stay as
    // they are and only the frame's colour changes.
    EXPECT_EQ(skin->getBorderForState(TextInputState::ERROR), LineStyle::SolidColor(1, 0xB00043));
}

TEST_F(InputStyles, ComboBoxAndNumericStepperGetTheirHeightsAndFieldsLikeTheFormsOthers)
{
    auto* combo = place(new kit::ComboBox(std::make_shared<kit::ArrayCollection<QString>>(
        std::vector<QString>{QStringLiteral("Vinyl"), QStringLiteral("CD")})));
    // The style sets a minimum, not a fixed height, so the exact number is checked on the minimum
    // while the real height may be larger.
    EXPECT_EQ(combo->explicitMinHeight(), 30);
    EXPECT_GE(combo->height(), 30);
    EXPECT_EQ(combo->backgroundSkin(), nullptr) << "nothing else: its parts carry the look";

    auto* stepper = place(new kit::NumericStepper(3, 0, 10), 10, 60);
    EXPECT_EQ(stepper->explicitMinHeight(), 28);
    EXPECT_GE(stepper->height(), 28);

    // The parts keep the kit's child variants, whose looks start from the plain text
    // input's: the application's frame and focus glow, as on the fields beside them.
    std::vector<kit::TextInput*> fields;
    // The casts give both controls one common type, without which the braced list could not be
    // looped over.
    for (kit::Control* parent : {static_cast<kit::Control*>(combo), static_cast<kit::Control*>(stepper)}) {
        for (kit::TextInput* field : parent->findChildren<kit::TextInput*>())
            fields.push_back(field);
    }
    // One field is expected from each control. The count also keeps the loop below from passing
    // simply because it found nothing to check.
    ASSERT_EQ(fields.size(), 2u);
    for (kit::TextInput* field : fields) {
        // A variant that is not empty shows that the field is styled as a part of its control, so
        // the look checked next came through the child variant.
        EXPECT_FALSE(field->variant().isEmpty());
        EXPECT_NE(field->getSkinForState(TextInputState::FOCUSED), nullptr) << field->variant().toStdString();
        kit::RectangleSkin* frame = dynamic_cast<kit::RectangleSkin*>(field->backgroundSkin());
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->border(), LineStyle::SolidColor(2, 0x4B4B4B)) << field->variant().toStdString();
        EXPECT_EQ(field->textFormat().color, 0x333333u) << field->variant().toStdString();
    }
}
