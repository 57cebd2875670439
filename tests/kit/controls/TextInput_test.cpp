// Text inputs and areas: typing, text kept as typed, the restrict filter for typed and
// pasted text, editable and focus, states and their skins, side views, children on top,
// keys, and the default look.
#include "ControlsFixture.h"
#include "kit/controls/RestrictFilter.h"
#include "kit/controls/TextArea.h"
#include "kit/controls/TextInput.h"
#include "kit/display/Shape.h"
#include "kit/controls/Label.h"
#include "kit/events/KeyboardEvent.h"
#include "kit/popups/PopUpLayer.h"
#include "kit/popups/PopUpManager.h"
#include "kit/skins/RectangleSkin.h"

#include <QClipboard>
#include <cmath>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QToolTip>

using namespace kit;
using kit::test::ControlsFixture;

namespace {

// Exercises single-line and multi-line text controls as a user and application code would, and
// checks both the controls' own properties and the Qt editors behind them. A test places controls
// on the stage, clicks one to give it the keyboard focus and then sends typing and keys, while
// direct setter calls stand for application code. Several tests call validateNow() before reading
// geometry, skins or fonts, so that pending changes are applied. The character filter is checked
// alone, from a table and without a stage. The last test gathers pictures of the states in one
// sheet and compares their frames.
struct TextInputTest : ControlsFixture {
    // Focus comes from a real click, so the control must be placed and have its width first. The
    // focus check does not stop the test; if it fails, the typing checks that follow are likely to
    // fail with it. The same pointer comes back, so a call can wrap a new expression.
    TextInput* focusedInput(TextInput* input)
    {
        place(input);
        input->set_width(200);
        click(input);
        EXPECT_TRUE(input->hasFocus());
        return input;
    }
};

// The shape has no parent yet: the caller hands it on, through set_rightView() or addChild(). It
// is drawn from its own origin, so a square of 16 placed at x 170 covers 170 to 186.
Shape* square(quint32 colour, double size)
{
    auto* shape = new Shape;
    shape->graphics().beginFill(colour);
    shape->graphics().drawRect(0, 0, size, size);
    shape->graphics().endFill();
    return shape;
}

} // namespace

TEST(RestrictFilter, CharacterSets)
{
    struct Case {
        const char* restrict;
        const char* typed;
        const char* kept;
        const char* why;
    };
    // The filter reads a set from left to right: in "a-z^x" the range first allows x, y and z,
    // then the caret takes x out again, so "xyz" leaves "yz". The doubled backslash is C++
    // spelling; the filter receives a single one before the dash.
    const Case cases[] = {
        {"", "a1 .", "a1 .", "no set: everything"},
        {"0-9", "a1b2.3", "123", "digits only"},
        {"0-9.", "12.5€x", "12.5", "digits and the point"},
        {"a-zA-Z ", "Ab 1c", "Ab c", "two ranges and a blank"},
        {"^<>", "<b>x</b>", "bx/b", "a leading caret refuses what follows"},
        {"a-z^x", "xyz", "yz", "a later caret refuses from a range"},
        {"\\-0-9", "-12a", "-12", "an escaped dash is itself"},
        {"9-0", "5", "5", "a reversed range still counts"},
    };
    for (const Case& c : cases) {
        // Both sides are decoded from UTF-8 because one row types a euro sign, which is several
        // bytes in the source but must be filtered as one character.
        EXPECT_EQ(RestrictFilter(QString::fromUtf8(c.restrict)).filter(QString::fromUtf8(c.typed)),
                  QString::fromUtf8(c.kept))
            << c.why;
    }
}

TEST_F(TextInputTest, TypedTextIsKeptAsTypedAndAnnounced)
{
    auto* input = focusedInput(new TextInput);
    int changes = 0;
    // Added after the click, so the count covers only what the test types and sets from here on.
    input->addEventListener(Event::CHANGE, [&](Event&) { ++changes; });
    type(QStringLiteral("  two  "));
    EXPECT_EQ(input->text(), QStringLiteral("  two  ")) << "never trimmed";
    // One event for each keystroke: two blanks, three letters and two more blanks make 7.
    EXPECT_EQ(changes, 7);
    input->set_text(QStringLiteral("set"));
    EXPECT_EQ(changes, 8) << "text set by code is announced too";
    // Setting equal text must stay silent, so the count remains at 8.
    input->set_text(QStringLiteral("set"));
    EXPECT_EQ(changes, 8);
}

TEST_F(TextInputTest, RestrictFiltersTypedAndPastedTextNotCode)
{
    auto* input = focusedInput(new TextInput);
    input->set_restrict(QStringLiteral("0-9"));
    type(QStringLiteral("a1b2"));
    EXPECT_EQ(input->text(), QStringLiteral("12"));
    // This replaces the contents of the application's clipboard. The paste lands after the "12"
    // already typed, loses x and y, and so gives "1234".
    QGuiApplication::clipboard()->setText(QStringLiteral("x3y4"));
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(input->text(), QStringLiteral("1234")) << "a paste keeps its allowed characters";

    input->set_text(QStringLiteral("No. 7"));
    EXPECT_EQ(input->text(), QStringLiteral("No. 7")) << "code is not filtered";
    // Moves the cursor behind the 7 explicitly, so the result does not depend on where set_text()
    // left it.
    key(Qt::Key_End);
    type(QStringLiteral("8x"));
    // Only the new characters pass through the filter: 8 is kept and x refused, while "No. ",
    // which the digit set would refuse, stays.
    EXPECT_EQ(input->text(), QStringLiteral("No. 78")) << "typing keeps what code put there";
}

TEST_F(TextInputTest, NotEditableAndNotFocusable)
{
    auto* input = focusedInput(new TextInput(QStringLiteral("05/03/2024")));
    // Switched off only after the field has been clicked, so the typing is aimed at this field and
    // has to be refused by it.
    input->set_editable(false);
    type(QStringLiteral("x"));
    EXPECT_EQ(input->text(), QStringLiteral("05/03/2024"));

    auto* other = place(new TextInput, 10, 60);
    other->set_focusEnabled(false);
    // Applies the changed focus setting and the new position before the click is sent.
    stage->validateNow();
    click(other);
    EXPECT_FALSE(other->hasFocus()) << "a field that takes no focus stays unfocused when clicked";
    type(QStringLiteral("y"));
    EXPECT_TRUE(other->text().isEmpty());
}

TEST_F(TextInputTest, StatesAndTheirSkins)
{
    auto* input = new TextInput;
    // Three plain skins told apart by object, so visible() shows which one the state picked. None
    // is set for the disabled state, which the end of the test relies on.
    auto* normal = new RectangleSkin(FillStyle::SolidColor(0xFFFFFF));
    auto* focused = new RectangleSkin(FillStyle::SolidColor(0xEEEEFF));
    auto* error = new RectangleSkin(FillStyle::SolidColor(0xFFEEEE));
    input->set_backgroundSkin(normal);
    input->setSkinForState(TextInputState::FOCUSED, focused);
    input->setSkinForState(TextInputState::ERROR, error);
    place(input, 10, 10);
    // A second field whose only job is to take the focus away from the first.
    auto* elsewhere = place(new TextInput, 10, 80);
    EXPECT_EQ(input->currentState(), TextInputState::ENABLED);

    click(input);
    EXPECT_EQ(input->currentState(), TextInputState::FOCUSED);
    stage->validateNow();
    EXPECT_TRUE(focused->visible());
    EXPECT_FALSE(normal->visible());

    input->set_errorString(QStringLiteral("This field is required."));
    EXPECT_EQ(input->currentState(), TextInputState::ERROR) << "an error shows whatever the focus";
    // Losing the focus must not end the error state, since that state comes from the error string
    // and not from the focus.
    click(elsewhere);
    EXPECT_EQ(input->currentState(), TextInputState::ERROR);
    stage->validateNow();
    EXPECT_TRUE(error->visible());
    // The sentence is also put on the inner editor, because that is the widget the pointer rests
    // on.
    EXPECT_EQ(input->lineEdit()->toolTip(), QStringLiteral("This field is required."));

    // An empty optional clears the error. The focus went to the other field earlier, so the state
    // falls back to ENABLED and not to FOCUSED.
    input->set_errorString(std::nullopt);
    EXPECT_EQ(input->currentState(), TextInputState::ENABLED);
    input->set_enabled(false);
    EXPECT_EQ(input->currentState(), TextInputState::DISABLED);
    stage->validateNow();
    EXPECT_TRUE(normal->visible()) << "no disabled skin: the background skin";
}

TEST_F(TextInputTest, RightViewSitsInsideTheRightEnd)
{
    auto* input = new TextInput;
    input->set_rightView(square(0x3366CC, 20));
    place(input);
    input->set_width(200);
    stage->validateNow();
    DisplayObject* view = input->rightView();
    // The view's right edge lies one padding inside the control: x plus width must equal 200 less
    // the right padding.
    EXPECT_DOUBLE_EQ(view->x() + view->width(), 200 - input->paddingRight());
    const QRect edit = input->lineEdit()->geometry();
    // The editor's right edge is mapped into the control's widget coordinates, while view->x()
    // counts from the control's own zero point. Adding origin() brings both to the same system
    // before they are compared.
    EXPECT_LE(input->lineEdit()->mapTo(input, QPoint(edit.width(), 0)).x(), input->origin().x() + view->x())
        << "the text stops before the view";
}

TEST_F(TextInputTest, ChildrenStayAboveTheText)
{
    auto* input = place(new TextInput(QStringLiteral("search words")));
    input->set_width(200);
    auto* marker = square(0xFF0000, 16);
    marker->set_x(170);
    input->addChild(marker);
    // The inner editor and the skin are not counted as children; only the marker added by the
    // caller is, so its index is 0.
    EXPECT_EQ(input->numChildren(), 1);
    EXPECT_EQ(input->getChildAt(0), marker);
    // A skin set later (a variant change restyles) must not cover the child either.
    input->set_variant(TextInput::VARIANT_SEARCH);
    stage->validateNow();
    const QImage shot = kit::test::renderToImage(*input);
    // The marker spans x 170 to 186, so 178 is its middle, and 8 is half its height. The origin is
    // added because the picture is in widget coordinates.
    const QPoint p = QPoint(178, static_cast<int>(marker->y()) + 8) + input->origin();
    // The mask drops the alpha byte of the pixel, leaving only red, green and blue to compare.
    EXPECT_EQ(shot.pixelColor(p).rgb() & 0xFFFFFF, 0xFF0000u);
}

TEST_F(TextInputTest, KeysBubbleFromTheField)
{
    auto* input = focusedInput(new TextInput);
    QList<int> codes;
    int enters = 0;
    // The listener sits on the control although the keys are typed into its inner editor, so the
    // events have to travel up to it.
    input->addEventListener(KeyboardEvent::KEY_DOWN,
                            [&](Event& e) { codes << static_cast<KeyboardEvent&>(e).keyCode(); });
    input->addEventListener(TextInput::ENTER, [&](Event&) { ++enters; });
    type(QStringLiteral("a"));
    key(Qt::Key_Return);
    // Key codes, not characters: a typed small "a" reports 65, the code of the A key, and Return
    // reports 13.
    EXPECT_EQ(codes, QList<int>({65, 13}));
    // Return causes both a key event and one ENTER event; the letter before it causes no ENTER.
    EXPECT_EQ(enters, 1);
}

TEST_F(TextInputTest, ToolTipOverTheTextAndTheErrorInItsPlace)
{
    auto* input = place(new TextInput(QStringLiteral("Blue Note")));
    input->set_width(200);
    input->set_toolTip(QStringLiteral("The record label"));
    stage->validateNow();
    const auto tipAfterRest = [&](const QString& expected) {
        // Clears a tip left from an earlier call, so that only a newly shown one can satisfy the
        // wait.
        QToolTip::hideText();
        moveTo(centre(input));
        // A further move of one pixel makes sure the editor sees motion even if the pointer was
        // already at the centre from the previous call.
        QTest::mouseMove(handle, centre(input) + QPoint(1, 0));
        // Tool tips appear only after the pointer has rested, so this polls for up to two seconds.
        // It compares the text too, so a tip with the wrong sentence counts as not shown.
        const bool shown = testing_support::waitUntil(
            [&] { return QToolTip::isVisible() && QToolTip::text() == expected; }, 2000);
        QToolTip::hideText();
        return shown;
    };
    EXPECT_TRUE(tipAfterRest(QStringLiteral("The record label"))) << "over the text, the control's tip";
    input->set_errorString(QStringLiteral("This field is required."));
    EXPECT_TRUE(tipAfterRest(QStringLiteral("This field is required."))) << "an error shows in its place";
    input->set_errorString(std::nullopt);
    EXPECT_TRUE(tipAfterRest(QStringLiteral("The record label"))) << "and gives it back";
}

TEST_F(TextInputTest, PromptShowsWhileEmpty)
{
    auto* input = place(new TextInput(QString(), QStringLiteral("DD/MM/YYYY")));
    EXPECT_EQ(input->lineEdit()->placeholderText(), QStringLiteral("DD/MM/YYYY"));
    // Without a format of its own the prompt takes its colour from the theme's secondary text.
    EXPECT_EQ(input->lineEdit()->palette().color(QPalette::PlaceholderText),
              DefaultTheme::installed().secondaryTextFormat().toQColor());

    // A prompt in a format of its own: its font while the prompt shows, the text's after.
    const TextFormat italic(QStringLiteral("Arial"), 13, 0x666666, false, true);
    input->set_promptTextFormat(italic);
    stage->validateNow();
    EXPECT_TRUE(input->lineEdit()->font().italic());
    input->set_width(200);
    click(input);
    type(QStringLiteral("5"));
    // The editor has a single font for prompt and text, so the control must swap it as soon as the
    // field stops being empty. The test calls no validateNow() in between.
    EXPECT_FALSE(input->lineEdit()->font().italic()) << "typed text in the text format";
    EXPECT_EQ(input->lineEdit()->font(), input->textFormat().toQFont());
    // Removes the only character, which makes the field empty again and must bring the italic font
    // back.
    key(Qt::Key_Backspace);
    EXPECT_TRUE(input->lineEdit()->font().italic()) << "the prompt is back";
}

TEST_F(TextInputTest, DefaultLookIsAControlHighField)
{
    auto* input = place(new TextInput);
    // No height was set, so this one comes from the theme.
    EXPECT_DOUBLE_EQ(input->height(), DefaultTheme::installed().controlHeight());
    auto* search = new TextInput;
    search->set_variant(TextInput::VARIANT_SEARCH);
    place(search, 10, 60);
    auto* skin = dynamic_cast<RectangleSkin*>(search->backgroundSkin());
    // Stops the test here if the skin is of another type, since the next line reads through the
    // pointer.
    ASSERT_NE(skin, nullptr);
    // A radius of half the control height turns both ends of the search field into half circles.
    EXPECT_DOUBLE_EQ(skin->cornerRadius(), DefaultTheme::installed().controlHeight() / 2);
}

TEST_F(TextInputTest, TextAreaTypesLinesAndWraps)
{
    auto* area = place(new TextArea);
    area->setSize(220, 120);
    stage->validateNow();
    int changes = 0;
    area->addEventListener(Event::CHANGE, [&](Event&) { ++changes; });
    click(area);
    EXPECT_TRUE(area->hasFocus());
    type(QStringLiteral("one"));
    key(Qt::Key_Return);
    type(QStringLiteral("two"));
    EXPECT_EQ(area->text(), QStringLiteral("one\ntwo"));
    // Three letters, one line break and three letters: the break counts as a change like any
    // character.
    EXPECT_EQ(changes, 7);
    EXPECT_EQ(area->textEdit()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    area->set_errorString(QStringLiteral("Too long"));
    EXPECT_EQ(area->currentState(), TextInputState::ERROR);
}

TEST_F(TextInputTest, TextAreaStatesEditingAndPrompt)
{
    auto* area = place(new TextArea(QString(), QStringLiteral("Personal notes")));
    area->setSize(220, 100);
    auto* elsewhere = place(new TextInput, 10, 140);
    stage->validateNow();
    EXPECT_EQ(area->textEdit()->placeholderText(), QStringLiteral("Personal notes"));
    EXPECT_EQ(area->currentState(), TextInputState::ENABLED);
    click(area);
    EXPECT_EQ(area->currentState(), TextInputState::FOCUSED);
    // The area was clicked before it became read-only, so the typing is aimed at it. Its text
    // stays empty, which keeps the prompt showing for the font check below.
    area->set_editable(false);
    type(QStringLiteral("x"));
    EXPECT_TRUE(area->text().isEmpty()) << "a read-only area keeps its text";
    area->set_promptTextFormat(TextFormat(QStringLiteral("Arial"), 13, 0x666666, false, true));
    stage->validateNow();
    EXPECT_TRUE(area->textEdit()->font().italic()) << "the prompt in its own format";
    area->set_editable(true);
    // No new click comes first: the area must still hold the focus after being read-only for a
    // while.
    type(QStringLiteral("ok"));
    EXPECT_EQ(area->text(), QStringLiteral("ok"));
    EXPECT_EQ(area->textEdit()->font(), area->textFormat().toQFont()) << "typed text in the text format";
    click(elsewhere);
    EXPECT_EQ(area->currentState(), TextInputState::ENABLED);

    area->set_enabled(false);
    EXPECT_EQ(area->currentState(), TextInputState::DISABLED);
    // Tries to focus the disabled area first, so the typing check covers both the click and the
    // keys.
    click(area);
    type(QStringLiteral("y"));
    EXPECT_EQ(area->text(), QStringLiteral("ok")) << "a disabled area takes no typing";
    area->set_wordWrap(false);
    EXPECT_EQ(area->textEdit()->lineWrapMode(), QPlainTextEdit::NoWrap);
}

// A text area gives back every character of the text it was given: its editor holds
// "\r\n", a lone "\r", "\n" and U+2029 all as one paragraph break and would hand back a
// space for a no-break space and "\n" for U+2028. Edits change only what they touch.
TEST_F(TextInputTest, TextAreaKeepsEveryCharacterOfItsText)
{
    // Mixes every kind of line break with characters a rich-text editor treats specially: U+FDD0
    // and U+FDD1, which Qt uses inside its documents, the object placeholder U+FFFC and a null
    // character. U+1F600 takes two UTF-16 units, and the final lone "\r" leaves an empty last
    // paragraph.
    const QString odd = QStringLiteral("a\r\nb\rc\nd\u2028e\u2029f\u00A0g\uFDD0h\uFFFCi") + QChar(0) +
                        QStringLiteral("j\t\uFDD1k\U0001F600\r");
    auto* area = place(new TextArea(odd));
    area->setSize(220, 120);
    EXPECT_EQ(area->text(), odd) << "as given to the constructor";
    int changes = 0;
    area->addEventListener(Event::CHANGE, [&](Event&) { ++changes; });
    const QString notes = QStringLiteral("one\r\ntwo\u00A0three\r\nfour\u2028five");
    area->set_text(notes);
    EXPECT_EQ(area->text(), notes) << "as set";
    // The constructor's text was set before the listener was added, so only set_text() is counted.
    EXPECT_EQ(changes, 1);
    area->set_text(notes);
    EXPECT_EQ(changes, 1) << "the same text again changes nothing";

    // Typed at the end of "two": the characters around it stay as they were.
    click(area);
    QTextCursor cursor = area->textEdit()->textCursor();
    // Editor positions count a line break as one: "one", the break and "two" make 7. In the text
    // itself the same place is index 8, because that break is "\r\n".
    cursor.setPosition(7);
    area->textEdit()->setTextCursor(cursor);
    type(QStringLiteral("!"));
    EXPECT_EQ(area->text(), QStringLiteral("one\r\ntwo!\u00A0three\r\nfour\u2028five"));
    // A line break typed is a line feed; one removed takes its characters with it.
    key(Qt::Key_Return);
    EXPECT_EQ(area->text(), QStringLiteral("one\r\ntwo!\n\u00A0three\r\nfour\u2028five"));
    // Takes out the line feed just typed, so the text is again as it was after the "!".
    key(Qt::Key_Backspace);
    cursor = area->textEdit()->textCursor();
    // Position 3 lies between "one" and its line break. Delete removes one paragraph break in the
    // editor, and both "\r" and "\n" must leave the text with it.
    cursor.setPosition(3);
    area->textEdit()->setTextCursor(cursor);
    key(Qt::Key_Delete);
    EXPECT_EQ(area->text(), QStringLiteral("onetwo!\u00A0three\r\nfour\u2028five"));
    key(Qt::Key_Z, Qt::ControlModifier);
    // Undo gives back a paragraph break but not its former spelling, so "\n" stands where "\r\n"
    // was. The untouched "\r\n" after "three" keeps both characters.
    EXPECT_EQ(area->text(), QStringLiteral("one\ntwo!\u00A0three\r\nfour\u2028five")) << "undone as a line break";
    area->textEdit()->selectAll();
    key(Qt::Key_Delete);
    EXPECT_EQ(area->text(), QString());
}

// A field in its error state tells its sentence under itself while it holds the keyboard
// focus, above whatever lies there, and follows the field when it moves.
TEST_F(TextInputTest, AnErrorIsToldUnderTheFieldWhileItHasTheFocus)
{
    auto* input = place(new TextInput, 20, 20);
    input->set_width(200);
    // Lies just beneath the first field, where the sentence will appear, and later takes the focus
    // from it.
    auto* below = place(new TextInput, 20, 60);
    below->set_width(200);
    auto* area = place(new TextArea, 20, 120);
    area->setSize(200, 80);
    stage->validateNow();
    // The sentence shown in the pop-up layer, empty while none is.
    const auto told = [this]() -> const Label* {
        // Looks for any label in the layer that would be visible with the window, and takes the
        // first one found.
        for (const Label* label : stage->popUpLayer()->findChildren<Label*>()) {
            if (label->isVisibleTo(window.get()))
                return label;
        }
        return nullptr;
    };
    const auto tipShown = [&](TextFieldBase* field) {
        const Label* tip = told();
        if (!tip)
            return QString();
        // Its own field's: at that field's left edge.
        const bool itsOwn = std::abs(tip->localToGlobal({0, 0}).x - field->localToGlobal({0, 0}).x) < 0.5;
        // A marker text instead of an empty string, so that a failure tells a tip at the wrong
        // field from no tip at all.
        return itsOwn ? tip->text() : QStringLiteral("<another>");
    };
    const QString sentence = QStringLiteral("This field is required.");
    input->set_errorString(sentence);
    EXPECT_EQ(tipShown(input), QString()) << "not while another control has the focus";
    click(input);
    // An assertion, because the label found next is read through its pointer.
    ASSERT_EQ(tipShown(input), sentence);
    const Label* tip = told();
    const Point field = input->localToGlobal({0, 0});
    const Point shown = tip->localToGlobal({0, 0});
    EXPECT_NEAR(shown.x, field.x, 0.5) << "at the field's left edge";
    EXPECT_GE(shown.y, field.y + input->height()) << "under the field";
    // The gap between the field and its sentence stays below 8.
    EXPECT_LT(shown.y, field.y + input->height() + 8);
    EXPECT_FALSE(tip->mouseEnabled()) << "the pointer goes through it";
    EXPECT_TRUE(PopUpManager::popUpContaining(tip) == nullptr) << "no pop-up: it takes no part in their order";
    screenshot(*stage, QStringLiteral("kit_text_input_error_tip"));

    input->setPosition(40, 30);
    stage->validateNow();
    // Reads the label found before the move, so the same label has to move along with the field.
    EXPECT_NEAR(tip->localToGlobal({0, 0}).x, input->localToGlobal({0, 0}).x, 0.5) << "it follows the field";
    input->set_errorString(std::nullopt);
    EXPECT_EQ(tipShown(input), QString()) << "gone with the error";
    // The field has kept the focus all along, so setting the error again is enough to show the
    // sentence.
    input->set_errorString(sentence);
    EXPECT_EQ(tipShown(input), sentence);
    click(below);
    EXPECT_EQ(tipShown(input), QString()) << "gone with the focus";
    // Shift+Tab goes from the second field back to the first, which still has its error.
    key(Qt::Key_Backtab);
    EXPECT_EQ(tipShown(input), sentence) << "back with the focus from the keyboard";

    // The first field is now at x 40. Placing the area at 60 gives them different left edges,
    // which is how tipShown() tells whose sentence it found.
    area->setPosition(60, 120);
    area->set_errorString(QStringLiteral("Too long"));
    click(area);
    EXPECT_EQ(tipShown(area), QStringLiteral("Too long")) << "a text area tells it too, and only its own";
    area->set_enabled(false);
    // Disabled, the area hands the focus back to the field before it, whose own sentence shows.
    EXPECT_EQ(tipShown(input), sentence) << "not the area's while it is disabled";
}

TEST_F(TextInputTest, Screenshot)
{
    kit::test::Sheet sheet;
    // Validates before returning, so the control is laid out at its final width when its picture
    // is taken.
    auto sample = [&](TextInput* input, double y) {
        place(input, 10, y);
        input->set_width(200);
        stage->validateNow();
        return input;
    };
    sheet.add("prompt", *sample(new TextInput(QString(), QStringLiteral("search title")), 10));
    // The plain look against which the focused, error and disabled inputs are compared below.
    sheet.add("text", *sample(new TextInput(QStringLiteral("Kind of Blue")), 50));
    auto* focused = sample(new TextInput(QStringLiteral("Focused")), 90);
    click(focused);
    stage->validateNow();
    // Added before the focused area further down is clicked, because that click takes the focus
    // from this input.
    sheet.add("focused", *focused);
    sheet.newRow();
    auto* error = sample(new TextInput(), 130);
    error->set_errorString(QStringLiteral("This field is required."));
    stage->validateNow();
    sheet.add("error", *error);
    auto* disabled = sample(new TextInput(QStringLiteral("Disabled")), 170);
    disabled->set_enabled(false);
    stage->validateNow();
    sheet.add("disabled", *disabled);
    auto* search = new TextInput(QString(), QStringLiteral("Search"));
    search->set_variant(TextInput::VARIANT_SEARCH);
    sheet.add("search", *sample(search, 210));
    sheet.newRow();
    auto* withView = new TextInput(QStringLiteral("05/03/2024"));
    withView->set_rightView(square(0x59636E, 16));
    sheet.add("right view", *sample(withView, 250));
    // The areas stand in a second column from x 300, clear of the inputs, which end at 210.
    auto* area = place(new TextArea(QStringLiteral("Personal notes over several lines: the text wraps at the "
                                                   "edge of the area and goes on below.")),
                       300, 10);
    area->setSize(220, 90);
    stage->validateNow();
    sheet.add("text area", *area);
    sheet.newRow();
    auto* areaPrompt = place(new TextArea(QString(), QStringLiteral("Personal notes")), 300, 110);
    areaPrompt->setSize(220, 60);
    stage->validateNow();
    sheet.add("area prompt", *areaPrompt);
    auto* areaFocused = place(new TextArea(QStringLiteral("Focused")), 300, 180);
    areaFocused->setSize(220, 60);
    click(areaFocused);
    stage->validateNow();
    sheet.add("area focused", *areaFocused);
    sheet.newRow();
    auto* areaError = place(new TextArea(QStringLiteral("Error")), 300, 250);
    areaError->setSize(220, 60);
    areaError->set_errorString(QStringLiteral("Too long"));
    stage->validateNow();
    sheet.add("area error", *areaError);
    auto* areaDisabled = place(new TextArea(QStringLiteral("Disabled")), 300, 320);
    areaDisabled->setSize(220, 60);
    areaDisabled->set_enabled(false);
    stage->validateNow();
    sheet.add("area disabled", *areaDisabled);
    // The frame tells the state: compared along the left edge, before any text.
    const auto apart = [&](const char* a, const char* b) {
        // The strip is worked out from the first picture and used for both, so the same pixels are
        // compared.
        const QImage first = sheet.image(QString::fromLatin1(a));
        return kit::test::pixelsApart(first, sheet.image(QString::fromLatin1(b)), kit::test::leftStrip(first, 3));
    };
    // One differing pixel in the strip is enough; none means that the state cannot be told from
    // the plain control.
    for (const char* state : {"focused", "error", "disabled"})
        EXPECT_GT(apart("text", state), 0) << state << " looks like a plain input";
    for (const char* state : {"area focused", "area error", "area disabled"})
        EXPECT_GT(apart("text area", state), 0) << state << " looks like a plain area";
    sheet.save(QStringLiteral("TextInput"));
}
