// The keyboard as a desktop user has it: Tab goes round the controls of the top modal
// pop-up only, the drop-downs take the keys of desktop drop-downs, and the control with
// the keyboard focus shows a ring in the theme's colour (a Tab shows it, a click does not).
#include "ControlsFixture.h"
#include "kit/controls/Button.h"
#include "kit/controls/Check.h"
#include "kit/controls/ComboBox.h"
#include "kit/controls/KeyClick.h"
#include "kit/controls/Label.h"
#include "kit/controls/TextDisplay.h"
#include "kit/controls/PopUpListView.h"
#include "kit/controls/Radio.h"
#include "kit/controls/TextInput.h"
#include "kit/core/FocusRing.h"
#include "kit/events/Keyboard.h"
#include "kit/events/KeyboardEvent.h"
#include "kit/events/MouseEvent.h"
#include "kit/data/ArrayCollection.h"
#include "kit/layout/HorizontalLayout.h"
#include "kit/layout/LayoutGroup.h"
#include "kit/lists/ListView.h"
#include "kit/popups/PopUpManager.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>

using namespace kit;
using kit::test::ControlsFixture;

namespace {

// Drives controls with real key and mouse events sent to the window and reads back Qt's focus
// widget, the selections and rendered pixels. Helpers press Tab until a wanted widget has the
// focus, name the focused widget and count change events. Long sequences build on each other: the
// highlight, selection or change count left by one step is the starting point of the next, so
// inserting a key press shifts the later expectations. For the focus ring, single pixels just
// outside a control are compared with the theme's colour.
std::shared_ptr<ArrayCollection<QString>> keyTexts(std::vector<QString> items)
{
    return std::make_shared<ArrayCollection<QString>>(std::move(items));
}

// A row of buttons named by their texts, as a dialog's button bar.
LayoutGroup* buttonRow(const QStringList& names)
{
    auto* row = new LayoutGroup;
    row->set_layout(std::make_shared<HorizontalLayout>());
    for (const QString& name : names) {
        auto* button = new Button(name);
        button->setObjectName(name);
        row->addChild(button);
    }
    return row;
}

struct KeyboardUseTest : ControlsFixture {
    // The focus may sit on an inner widget without a name, so this climbs the parents to the
    // nearest one that has a name.
    QString focusedName() const
    {
        for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
            if (!w->objectName().isEmpty())
                return w->objectName();
        }
        return QStringLiteral("<none>");
    }
    // Tab through the window, as a user presses it.
    void tab(bool back = false)
    {
        // Qt reports Shift+Tab as a key of its own, Key_Backtab, with the Shift modifier set.
        key(back ? Qt::Key_Backtab : Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
        // Lets posted events run, so the focus has settled before it is read.
        QCoreApplication::processEvents();
    }
    // Gives up after 20 presses, so a widget that Tab cannot reach fails the test instead of
    // looping for ever. The ASSERT returns from this helper only; the calling test carries on.
    void focusByTab(QWidget* widget)
    {
        for (int i = 0; i < 20 && QApplication::focusWidget() != widget; ++i)
            tab();
        ASSERT_EQ(QApplication::focusWidget(), widget);
    }
    static std::shared_ptr<int> countChanges(EventDispatcher& d)
    {
        // Shared between the listener and the test, so the counter lives as long as either of them
        // needs it.
        auto count = std::make_shared<int>(0);
        d.addEventListener(Event::CHANGE, [count](Event&) { ++*count; });
        return count;
    }
};

} // namespace

TEST_F(KeyboardUseTest, TabGoesRoundTheTopModalPopUpOnlyBothWays)
{
    place(buttonRow({"behind1", "behind2"}));
    auto* dialog = buttonRow({"Accept", "Decline", "Later", "Off"});
    // Index 3 is "Off"; being disabled, it must be missing from the Tab order below.
    qobject_cast<Button*>(dialog->getChildAt(3))->set_enabled(false);
    PopUpManager::addPopUp(dialog, stage);
    stage->validateNow();
    // The focus may reach the pop-up a little later, so the test waits for it, on the pop-up
    // itself or on something inside it.
    ASSERT_TRUE(testing_support::waitUntil([&] { return dialog->isAncestorOf(QApplication::focusWidget()) ||
                                                         QApplication::focusWidget() == dialog; }));
    QStringList forward;
    // Four presses for three enabled buttons: the fourth shows the wrap back to the first.
    for (int i = 0; i < 4; ++i) {
        tab();
        forward << focusedName();
    }
    EXPECT_EQ(forward, QStringList({"Accept", "Decline", "Later", "Accept"})) << "never behind the blocker";
    QStringList backward;
    // Starts from "Accept", where the forward round ended, so the first step back already wraps to
    // "Later".
    for (int i = 0; i < 4; ++i) {
        tab(true);
        backward << focusedName();
    }
    EXPECT_EQ(backward, QStringList({"Later", "Decline", "Accept", "Later"}));

    // A second modal pop-up takes the keyboard; when it goes, the first has it again.
    auto* second = buttonRow({"Yes", "No"});
    PopUpManager::addPopUp(second, stage);
    stage->validateNow();
    QStringList onSecond;
    for (int i = 0; i < 3; ++i) {
        tab();
        onSecond << focusedName();
    }
    EXPECT_EQ(onSecond, QStringList({"Yes", "No", "Yes"}));
    PopUpManager::removePopUp(second);
    // Removing a pop-up does not delete it; the test still owns it and deletes it once it is off
    // the stage.
    delete second;
    tab();
    EXPECT_TRUE(dialog->isAncestorOf(QApplication::focusWidget())) << focusedName().toStdString();

    // Space on the button the Tab reached answers the pop-up.
    int accepted = 0;
    qobject_cast<Button*>(dialog->getChildAt(0))->addEventListener(Button::TRIGGER, [&](Event&) { ++accepted; });
    // The focus can be on any button of the dialog by now, so Tab is pressed until it reaches the
    // one with the listener.
    while (focusedName() != QStringLiteral("Accept"))
        tab();
    key(Qt::Key_Space);
    EXPECT_EQ(accepted, 1);
    PopUpManager::removePopUp(dialog);
    delete dialog;
    tab();
    EXPECT_TRUE(focusedName().startsWith(QStringLiteral("behind"))) << "the whole stage again";
}

TEST_F(KeyboardUseTest, OpenDropDownListMovesItsHighlightAndChoosesWithEnter)
{
    // Eleven rows, index 0 to 10, enough for paging to matter, with several sharing a first
    // letter.
    auto* list = place(new PopUpListView(keyTexts({"Mint", "Near Mint", "Very Good", "Good", "Fair", "Poor",
                                                   "Generic", "Sealed", "Mono", "Stereo", "Promo"})));
    list->set_width(160);
    auto changes = countChanges(*list);
    focusByTab(list->button());
    key(Qt::Key_Space);
    ASSERT_TRUE(list->isOpen());
    ListView* rows = list->listView();
    ASSERT_EQ(rows->selectedIndex(), 0) << "the highlight starts on the choice";

    struct Step {
        Qt::Key key;
        int highlight;
        const char* why;
    };
    // Each step starts from the highlight the previous one left. A page is 7 rows here: from 0 to
    // 7, then 14 is held at 10, then back to 3. M searches on from 3 and finds "Mono" at 8, and
    // the next M wraps round to "Mint" at 0; "Near Mint" does not count, as only the first letter
    // is compared. G then finds "Good" at 3.
    for (const Step& s : {Step{Qt::Key_Down, 1, "Down"}, Step{Qt::Key_Down, 2, "Down again"},
                          Step{Qt::Key_Up, 1, "Up"}, Step{Qt::Key_End, 10, "End: the last"},
                          Step{Qt::Key_Down, 10, "Down stops at the end"}, Step{Qt::Key_Home, 0, "Home: the first"},
                          Step{Qt::Key_Up, 0, "Up stops at the start"}, Step{Qt::Key_PageDown, 7, "a page down"},
                          Step{Qt::Key_PageDown, 10, "a page down, no further than the end"},
                          Step{Qt::Key_PageUp, 3, "a page up"}, Step{Qt::Key_M, 8, "M: the next starting with M"},
                          Step{Qt::Key_M, 0, "M again wraps round"}, Step{Qt::Key_G, 3, "G"},
                          Step{Qt::Key_Z, 3, "no choice starts with Z"}}) {
        key(s.key);
        EXPECT_EQ(rows->selectedIndex(), s.highlight) << s.why;
        EXPECT_TRUE(list->isOpen()) << s.why;
    }
    // While the list is open, the highlight is the inner list view's selection; the drop-down's
    // own selection stays at 0 until Enter takes the highlight over.
    EXPECT_EQ(list->selectedIndex(), 0) << "moving the highlight chooses nothing";
    EXPECT_EQ(*changes, 0);
    key(Qt::Key_Return);
    EXPECT_FALSE(list->isOpen());
    EXPECT_EQ(list->selectedIndex(), 3) << "Enter chooses the highlighted row";
    EXPECT_EQ(*changes, 1);
    EXPECT_EQ(QApplication::focusWidget(), list->button());

    // Escape closes without choosing.
    key(Qt::Key_Space);
    ASSERT_TRUE(list->isOpen());
    // Moves the highlight from 3 to 4, so that Escape has something to discard.
    key(Qt::Key_Down);
    key(Qt::Key_Escape);
    EXPECT_FALSE(list->isOpen());
    EXPECT_EQ(list->selectedIndex(), 3);
    EXPECT_EQ(*changes, 1);

    // Closed, Up and Down change the choice, within the list; Alt+Down opens it.
    key(Qt::Key_Down);
    // One Down from 3 gives 4, then two Ups give 2, each changing the choice directly because no
    // list is open.
    EXPECT_EQ(list->selectedIndex(), 4);
    key(Qt::Key_Up);
    key(Qt::Key_Up);
    EXPECT_EQ(list->selectedIndex(), 2);
    EXPECT_FALSE(list->isOpen());
    // Put on the first row so that the next Up has nowhere to go: it must stay at 0 and not wrap.
    list->set_selectedIndex(0);
    key(Qt::Key_Up);
    EXPECT_EQ(list->selectedIndex(), 0);
    key(Qt::Key_Down, Qt::AltModifier);
    EXPECT_TRUE(list->isOpen());

    // The mouse still chooses a row.
    key(Qt::Key_Down);
    // cellAt(1) is evaluated before click() does its own validation, so the rows are brought up to
    // date first.
    stage->validateNow();
    click(list->listView()->cellAt(1));
    EXPECT_FALSE(list->isOpen());
    EXPECT_EQ(list->selectedIndex(), 1) << "a click on the highlighted row chooses it";
}

TEST_F(KeyboardUseTest, ComboBoxTakesTheListKeysAndLeavesLettersToItsText)
{
    auto* combo = place(new ComboBox(keyTexts({"Argentina", "Austria", "Belgium", "Brazil", "Canada"})));
    combo->set_width(180);
    auto changes = countChanges(*combo);
    // Counts the Enters that reach the text field, to tell them from those the open list keeps for
    // itself.
    QSignalSpy entered(combo->textInput()->lineEdit(), &QLineEdit::returnPressed);
    focusByTab(combo->textInput()->lineEdit());

    // Closed: Down and Up step through the items.
    key(Qt::Key_Down);
    EXPECT_EQ(combo->selectedIndex(), 1);
    EXPECT_EQ(combo->text(), QStringLiteral("Austria"));
    key(Qt::Key_Up);
    EXPECT_EQ(combo->selectedIndex(), 0);
    EXPECT_EQ(*changes, 2);

    // Typing filters and opens; Down highlights, Enter chooses.
    combo->textInput()->lineEdit()->selectAll();
    type(QStringLiteral("b"));
    ASSERT_TRUE(combo->isOpen());
    // The filter leaves "Belgium" and "Brazil", so the first Down highlights one and the second
    // the other.
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_TRUE(combo->isOpen());
    key(Qt::Key_Return);
    EXPECT_FALSE(combo->isOpen());
    EXPECT_EQ(combo->text(), QStringLiteral("Brazil"));
    // The index counts in the full list: "Brazil" is second among the filtered rows but has index
    // 3 of all five.
    EXPECT_EQ(combo->selectedIndex(), 3);
    EXPECT_EQ(entered.count(), 0) << "the Enter that chose went no further than the list";

    // Alt+Down opens the whole list; Escape leaves the choice as it was.
    key(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(combo->isOpen());
    // All five items show, although the field holds "Brazil": opening by key does not filter by
    // the text.
    EXPECT_EQ(combo->listView()->dataProvider()->length(), 5);
    // Highlights "Canada", so the text checked after Escape shows that the highlight was dropped.
    key(Qt::Key_End);
    key(Qt::Key_Escape);
    EXPECT_FALSE(combo->isOpen());
    EXPECT_EQ(combo->text(), QStringLiteral("Brazil"));
    key(Qt::Key_Return);
    EXPECT_EQ(entered.count(), 1) << "Enter on the closed box is the text field's";
}

TEST_F(KeyboardUseTest, TheFocusedControlShowsARingAfterTabButNotAfterAClick)
{
    auto* first = place(new Button(QStringLiteral("First")), 20, 20);
    auto* check = place(new Check, 20, 70);
    check->set_text(QStringLiteral("Sealed"));
    auto* radio = place(new Radio, 20, 110);
    radio->set_text(QStringLiteral("Vinyl"));
    auto* drop = place(new PopUpListView(keyTexts({"Mint", "Good"})), 20, 150);
    auto* input = place(new TextInput, 20, 200);
    stage->validateNow();
    // Taken before the first Tab, as the picture without any ring to compare with.
    const QImage before = test::renderToImage(*stage);

    std::vector<std::pair<Control*, const char*>> controls{
        {first, "button"}, {check, "check box"}, {radio, "radio"}, {drop->button(), "drop-down"}};
    // The controls come in the order they were placed, so the focus moves on from one to the next.
    for (const auto& [control, name] : controls) {
        focusByTab(control);
        EXPECT_TRUE(control->showsFocusRing()) << name;
        stage->validateNow();
        const QImage shot = test::renderToImage(*stage);
        // Just outside the control's left edge, half way down: the ring in the accent colour.
        const Point edge = control->localToGlobal({-FocusRing::OFFSET, control->height() / 2});
        const QPoint p(qRound(edge.x), qRound(edge.y));
        // The mask removes the alpha byte that rgb() carries, leaving plain red, green and blue to
        // compare with the theme's colour.
        EXPECT_EQ(shot.pixelColor(p).rgb() & 0xFFFFFF, DefaultTheme::installed().accentColor()) << name;
        EXPECT_NE(shot.pixelColor(p), before.pixelColor(p)) << name;
    }
    screenshot(*stage, QStringLiteral("focus-ring-drop-down"));
    // Only the control with the focus: the others drew theirs away.
    EXPECT_FALSE(first->showsFocusRing());
    EXPECT_FALSE(check->showsFocusRing());
    // A text field shows its own focus look, not a second ring.
    focusByTab(input->lineEdit());
    EXPECT_FALSE(input->showsFocusRing());
    EXPECT_FALSE(drop->button()->showsFocusRing());

    // A click gives the focus without a ring; the next Tab shows it again.
    click(first);
    ASSERT_EQ(QApplication::focusWidget(), first);
    EXPECT_FALSE(first->showsFocusRing());
    stage->validateNow();
    const QImage clicked = test::renderToImage(*stage);
    const Point edge = first->localToGlobal({-FocusRing::OFFSET, first->height() / 2});
    // The same point as in the loop must have its first colour again: the flag alone would not
    // show that the ring is gone from the screen.
    EXPECT_EQ(clicked.pixelColor(qRound(edge.x), qRound(edge.y)),
              before.pixelColor(qRound(edge.x), qRound(edge.y)));
    // From the clicked button the next Tab stop is the check box, and the keyboard step brings the
    // ring back.
    tab();
    EXPECT_TRUE(check->showsFocusRing());
}

TEST_F(KeyboardUseTest, TheRingTakesTheApplicationThemesColour)
{
    // Overrides the ring's colour alone, so the button's other looks are left to the kit's default
    // theme.
    struct RingTheme : ClassVariantTheme {
        std::optional<quint32> focusRingColor() const override { return 0xC02080; }
    };
    Theme::setTheme(std::make_shared<RingTheme>());
    auto* button = place(new Button(QStringLiteral("Go")), 30, 30);
    focusByTab(button);
    stage->validateNow();
    const QImage shot = test::renderToImage(*stage);
    // The middle of the top edge this time, one offset above the control.
    const Point edge = button->localToGlobal({button->width() / 2, -FocusRing::OFFSET});
    EXPECT_EQ(shot.pixelColor(qRound(edge.x), qRound(edge.y)).rgb() & 0xFFFFFF, 0xC02080u);
    // The base fixture's destructor clears the fallback theme but not this one, so the test takes
    // it off itself.
    Theme::setTheme(nullptr);
}

// An icon or a text that acts on a click is a keyboard control once made one: a Tab stop
// whose Space and Enter click it; and a text's links are Tab stops of their own, one by
// one, whose Enter opens the link in focus.
TEST_F(KeyboardUseTest, ClickablesAndLinksAreReachedByTabAndAnswerTheirKeys)
{
    auto* row = new LayoutGroup;
    row->set_layout(std::make_shared<HorizontalLayout>());
    auto* before = new Button(QStringLiteral("before"));
    before->setObjectName(QStringLiteral("before"));
    row->addChild(before);
    auto* text = new Label(QStringLiteral("Backup"));
    text->setObjectName(QStringLiteral("text"));
    // Makes the plain label a Tab stop that turns Space and Enter into clicks.
    clickOnKeys(*text);
    row->addChild(text);
    auto* links = new Label;
    // Links starting with "event:" are reported as events that carry the rest of the address, here
    // "one" and "two".
    links->set_htmlText(QStringLiteral("<a href='event:one'>One</a> and <a href='event:two'>Two</a>"));
    row->addChild(links);
    auto* after = new Button(QStringLiteral("after"));
    after->setObjectName(QStringLiteral("after"));
    row->addChild(after);
    place(row);
    int clicks = 0;
    text->addEventListener(MouseEvent::CLICK, [&](Event&) { ++clicks; });
    QStringList opened;
    links->addEventListener(TextEvent::LINK, [&](Event& e) { opened << e.as<TextEvent>()->text(); });

    focusByTab(text);
    key(Qt::Key_Space);
    key(Qt::Key_Return);
    key(Qt::Key_A);
    EXPECT_EQ(clicks, 2) << "Space and Enter click it, another key does not";
    EXPECT_TRUE(text->showsFocusRing());

    tab();
    // Both links live in this one QLabel, so the focus widget stays the same between them and the
    // selected text tells which link is current.
    QLabel* shown = links->textDisplay()->label();
    ASSERT_EQ(QApplication::focusWidget(), shown);
    EXPECT_EQ(shown->selectedText(), QStringLiteral("One")) << "Tab lands on the first link";
    key(Qt::Key_Return);
    // The focus moves on inside the same label; a further Tab is needed to leave the text.
    tab();
    ASSERT_EQ(QApplication::focusWidget(), shown) << "the second link is in the same text";
    key(Qt::Key_Return);
    EXPECT_EQ(opened, QStringList({"one", "two"}));
    tab();
    EXPECT_EQ(focusedName(), QStringLiteral("after"));
    tab(true);
    EXPECT_EQ(QApplication::focusWidget(), shown) << "Shift+Tab comes back to the text";

    text->set_enabled(false);
    // Sent straight to the label, because Qt gives a disabled widget no key input; this tests the
    // key handler's own check of the enabled state.
    text->dispatchEvent(*std::make_unique<KeyboardEvent>(KeyboardEvent::KEY_DOWN, Keyboard::SPACE));
    EXPECT_EQ(clicks, 2) << "a disabled one does nothing";
}
