// Drop-down lists and combo boxes: the first item selected with the data, a shared
// collection whose changes show at once, matching by value or identity, selection by the
// user and by code, typing with filtering and custom values.
#include "ControlsFixture.h"
#include "kit/controls/Button.h"
#include "kit/controls/ComboBox.h"
#include "kit/controls/PopUpListView.h"
#include "kit/lists/CellText.h"
#include "kit/lists/ItemRenderer.h"
#include "kit/controls/TextDisplay.h"
#include "kit/controls/TextInput.h"
#include "kit/data/ArrayCollection.h"
#include "kit/events/Keyboard.h"
#include "kit/lists/ListView.h"
#include "kit/popups/PopUpManager.h"

#include <QLineEdit>

using namespace kit;
using kit::test::ControlsFixture;

namespace {

// Exercises drop-down lists and combo boxes over shared collections of texts, numbers and records.
// The tests build a collection, place a chooser on it, then select by code, by clicking rows or by
// typing, and compare the index, the item, the shown text and the number of CHANGE events. Index
// -1 means that no item of the list is selected, though a combo box may still hold a typed value.
// Layout is brought up to date with validateNow() before rows or sizes are read. Records are held
// by shared_ptr, so two with the same title remain different items.
struct Record {
    QString title;
};
using RecordPtr = std::shared_ptr<Record>;

// Returns a shared collection so that a test can keep its own handle and change the list after
// giving it to a chooser.
std::shared_ptr<ArrayCollection<QString>> texts(std::vector<QString> items)
{
    return std::make_shared<ArrayCollection<QString>>(std::move(items));
}

// Adds event counting and row clicking to the controls fixture.
struct ChooserTest : ControlsFixture {
    // The listener holds its own share of the counter, so it stays valid even if the dispatcher
    // outlives the test's local variables.
    static std::shared_ptr<int> countChanges(EventDispatcher& d)
    {
        auto count = std::make_shared<int>(0);
        d.addEventListener(Event::CHANGE, [count](Event&) { ++*count; });
        return count;
    }
    // Clicks the list's row (it must be on screen).
    void clickRow(ListView* list, int row)
    {
        // Cells follow the layout, so it is brought up to date before a row is looked up; a row
        // that has no cell then fails here instead of being clicked through a null pointer.
        stage->validateNow();
        DisplayObject* cell = list->cellAt(row);
        ASSERT_NE(cell, nullptr);
        click(cell);
    }
};

} // namespace

TEST_F(ChooserTest, DropDownStartsOnItsFirstItemAndFollowsTheSharedList)
{
    auto scopes = texts({QStringLiteral("In Collection"), QStringLiteral("On Discogs")});
    auto* list = place(new PopUpListView(scopes));
    EXPECT_EQ(list->selectedIndex(), 0);
    EXPECT_EQ(std::any_cast<QString>(list->selectedItem()), QStringLiteral("In Collection"));
    EXPECT_EQ(list->button()->text(), QStringLiteral("In Collection"));

    auto changes = countChanges(*list);
    // Inserting before the selected item pushes it from index 0 to 1. The item is unchanged, yet
    // the moved index alone counts as a change.
    scopes->addAt(QStringLiteral("Everywhere"), 0);
    EXPECT_EQ(list->selectedIndex(), 1) << "the selection stays on its item";
    EXPECT_EQ(std::any_cast<QString>(list->selectedItem()), QStringLiteral("In Collection"));
    EXPECT_EQ(*changes, 1) << "its index moved";
    list->openListView();
    // Compares the pointers, so an equal copy of the collection would fail.
    EXPECT_EQ(list->listView()->dataProvider(), scopes) << "the very same collection";
    list->closeListView();

    // The first item is selected at the moment a collection is set. An empty one gives -1, and
    // adding an item later does not make up for it.
    auto empty = texts({});
    list->set_dataProvider(empty);
    EXPECT_EQ(list->selectedIndex(), -1);
    empty->add(QStringLiteral("later"));
    EXPECT_EQ(list->selectedIndex(), -1) << "only a list given with items selects its first";
}

TEST_F(ChooserTest, SelectedItemMatchesByValueOrIdentity)
{
    auto years = std::make_shared<ArrayCollection<int>>(std::vector<int>{1950, 1975, 2024});
    auto* yearList = place(new PopUpListView(years));
    auto changes = countChanges(*yearList);
    // A double is passed to a list of ints on purpose.
    yearList->set_selectedItem(1975.0);
    EXPECT_EQ(yearList->selectedIndex(), 1) << "numbers by value, whatever their type";
    // any_cast<int> would throw on a double, so this also shows that the list's own item is
    // returned and not the value passed in.
    EXPECT_EQ(std::any_cast<int>(yearList->selectedItem()), 1975);
    EXPECT_EQ(*changes, 1) << "code's selection changes are announced";
    yearList->set_selectedItem(1800);
    EXPECT_EQ(yearList->selectedIndex(), -1) << "an item not in the list selects nothing";
    EXPECT_FALSE(yearList->selectedItem().has_value());
    EXPECT_EQ(*changes, 2);

    auto words = texts({QStringLiteral("Mono"), QStringLiteral("Stereo")});
    auto* wordList = place(new PopUpListView(words), 10, 60);
    // A plain C string is passed here, and it has to match a QString item.
    wordList->set_selectedItem("Stereo");
    EXPECT_EQ(wordList->selectedIndex(), 1) << "texts by value";

    auto a = std::make_shared<Record>(Record{QStringLiteral("Euro")});
    auto b = std::make_shared<Record>(Record{QStringLiteral("Dollar")});
    auto records = std::make_shared<ArrayCollection<RecordPtr>>(std::vector<RecordPtr>{a, b});
    auto* recordList = place(new PopUpListView(records), 10, 110);
    // The function turns a record into the text shown; without it the button would have no title
    // to take from a RecordPtr.
    recordList->set_itemToText(typedItemToText<RecordPtr>([](const RecordPtr& r) { return r->title; }));
    stage->validateNow();
    EXPECT_EQ(recordList->button()->text(), QStringLiteral("Euro"));
    recordList->set_selectedItem(b);
    EXPECT_EQ(recordList->selectedIndex(), 1);
    // This record has the same title as b but is a new object, so it matches nothing and the
    // selection becomes -1.
    recordList->set_selectedItem(std::make_shared<Record>(Record{QStringLiteral("Dollar")}));
    EXPECT_EQ(recordList->selectedIndex(), -1) << "records by identity, not by content";
}

TEST_F(ChooserTest, UserChoosesFromTheOpenList)
{
    auto grades = texts({QStringLiteral("Mint"), QStringLiteral("Near Mint"), QStringLiteral("Good")});
    auto* list = place(new PopUpListView(grades));
    list->set_width(160);
    auto changes = countChanges(*list);
    // Opens the list as a user does, by a click on the closed control, rather than through
    // openListView().
    click(list);
    ASSERT_TRUE(list->isOpen());
    EXPECT_TRUE(PopUpManager::isPopUp(list->listView()));
    EXPECT_NEAR(list->listView()->y(), list->y() + list->height(), 0.5) << "below the button";
    // Row 2 is "Good": the choice sets the index, closes the list and announces one change, all in
    // the same click.
    clickRow(list->listView(), 2);
    EXPECT_EQ(list->selectedIndex(), 2);
    EXPECT_FALSE(list->isOpen());
    EXPECT_EQ(*changes, 1);
    stage->validateNow();
    EXPECT_EQ(list->button()->text(), QStringLiteral("Good"));

    click(list);
    ASSERT_TRUE(list->isOpen());
    clickRow(list->listView(), 2);
    EXPECT_FALSE(list->isOpen()) << "choosing the selected item closes it too";
    // Still 1 from the first choice, since choosing the selected item again changes nothing.
    EXPECT_EQ(*changes, 1);

    click(list);
    // The point is far from the button and from the list below it, so it hits neither.
    click(stage, QPointF(600, 450));
    EXPECT_FALSE(list->isOpen()) << "a click elsewhere closes it";
    click(list);
    key(Qt::Key_Escape);
    EXPECT_FALSE(list->isOpen());
}

TEST_F(ChooserTest, FocusStaysWithTheChooserAfterAChoice)
{
    // A text field first in the tab order, as a search field in a header is: when the list
    // closes, the focus must not wander off to it (and select its text).
    auto* search = place(new TextInput(QStringLiteral("blue train")), 10, 10);
    search->set_width(160);
    auto* list = place(new PopUpListView(texts({QStringLiteral("Mint"), QStringLiteral("Good")})), 10, 60);
    list->set_width(160);
    auto* other = place(new PopUpListView(texts({QStringLiteral("LP"), QStringLiteral("EP")})), 200, 60);
    other->set_width(160);

    // Two choosers are tried in turn, so the result cannot depend on a single place in the tab
    // order.
    for (PopUpListView* chooser : {list, other}) {
        click(chooser);
        ASSERT_TRUE(chooser->isOpen());
        clickRow(chooser->listView(), 1);
        ASSERT_FALSE(chooser->isOpen());
        EXPECT_EQ(chooser->selectedIndex(), 1);
        EXPECT_EQ(focused(), chooser->button()) << "the chooser that was used keeps the focus";
        // The editor is the QLineEdit inside the text input; a selection in it would betray that
        // the focus had passed through, as tabbing into a line edit selects its text.
        auto* editor = search->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        EXPECT_FALSE(editor->hasSelectedText()) << "the search field's text is left alone";
    }
    // Escape closes the list without a choice; the focus stays with the chooser as well.
    click(list);
    key(Qt::Key_Escape);
    ASSERT_FALSE(list->isOpen());
    EXPECT_EQ(focused(), list->button());

    // A combo box's list hands the focus back to its text, where the user was typing.
    auto* combo = place(new ComboBox(texts({QStringLiteral("Ann"), QStringLiteral("Ben")})), 10, 110);
    combo->set_width(160);
    // The text takes the focus first and the button opens the list afterwards, so there is a place
    // for the focus to return to.
    click(combo->textInput());
    click(combo->button());
    ASSERT_TRUE(combo->isOpen());
    clickRow(combo->listView(), 1);
    ASSERT_FALSE(combo->isOpen());
    // The focused widget may be an inner editor and not the text input itself, so ancestry is
    // checked instead of equality.
    EXPECT_TRUE(combo->textInput()->isAncestorOf(focused())) << "the combo box's text has the focus again";
}

TEST_F(ChooserTest, DropDownIsAsWideAsItsWidestChoiceAndItsListShowsEveryChoiceWhole)
{
    // The last text is by far the longest and sets the width; the first one, selected at the
    // start, is short.
    auto sorts = texts({QStringLiteral("Date addition"), QStringLiteral("Title"), QStringLiteral("Year of release"),
                        QStringLiteral("Cover condition"), QStringLiteral("Media Condition"),
                        QStringLiteral("Year of release, then title, then the label's name")});
    auto* list = place(new PopUpListView(sorts));
    auto* after = place(new Button(QStringLiteral("Next")));
    // Lays out the stage, then puts the neighbouring button 5 to the right of the list, as a row
    // of controls would. A list that changed its width would push this button about.
    auto follow = [&] {
        stage->validateNow();
        after->set_x(list->x() + list->width() + 5);
    };
    follow();
    const double width = list->width();
    list->set_selectedIndex(1);
    follow();
    // Compared exactly: the width must come from the whole list and not from the current choice.
    EXPECT_EQ(list->width(), width) << "a shorter choice keeps the width: nothing beside it moves";
    list->set_selectedIndex(5);
    follow();
    EXPECT_EQ(list->width(), width);
    TextDisplay* shown = list->button()->textDisplay();
    // The width given to the text must reach the width it needs; 0.5 is allowed for rounding.
    EXPECT_GE(shown->displayWidth() + 0.5, shown->measure().width()) << "the longest choice shows whole";

    click(list);
    ASSERT_TRUE(list->isOpen());
    ListView* open = list->listView();
    // The check for row >= 0 skips the loop when the list reports no visible row, instead of
    // asking for a cell at a negative index.
    for (int row = open->firstVisibleRow(); row >= 0 && row <= open->lastVisibleRow(); ++row) {
        auto* cell = dynamic_cast<ItemRenderer*>(open->cellAt(row));
        ASSERT_NE(cell, nullptr);
        EXPECT_GE(cell->cellText()->width() + 0.5, cell->cellText()->measure().width())
            << cell->text().toStdString() << " is cut";
    }
}

TEST_F(ChooserTest, ButtonFromTheOwnersFactory)
{
    // Created without data so that the factory is in place before the collection arrives and the
    // control is placed.
    auto* list = new PopUpListView;
    list->set_buttonFactory([] {
        auto* button = new Button;
        button->set_variant(QStringLiteral("header-search-dropdown"));
        return button;
    });
    list->set_dataProvider(texts({QStringLiteral("In Collection")}));
    place(list);
    EXPECT_EQ(list->button()->variant(), QStringLiteral("header-search-dropdown"));
    EXPECT_EQ(list->button()->text(), QStringLiteral("In Collection"));
}

TEST_F(ChooserTest, ComboBoxStartsOnTheFirstItemAndTakesTypedValues)
{
    auto artists = texts({QStringLiteral("Beatles"), QStringLiteral("Beach Boys"), QStringLiteral("Miles Davis")});
    auto* box = place(new ComboBox(artists));
    box->set_width(220);
    EXPECT_EQ(box->selectedIndex(), 0);
    EXPECT_EQ(box->text(), QStringLiteral("Beatles"));
    auto changes = countChanges(*box);

    // Clicks near the left end of the text, where the editor takes the focus for typing.
    click(box->textInput(), QPointF(20, 10));
    // Selecting everything makes the typed letters replace "Beatles" instead of being added to it.
    box->textInput()->selectAll();
    type(QStringLiteral("Bea"));
    EXPECT_TRUE(box->isOpen()) << "typing opens the list";
    // "Bea" occurs in "Beatles" and "Beach Boys" but not in "Miles Davis", which leaves 2 of 3.
    EXPECT_EQ(box->listView()->dataProvider()->length(), 2) << "filtered to what contains the typed text";
    // No item is exactly "Bea", so the index is -1 while the typed text itself serves as the
    // selected item.
    EXPECT_EQ(box->selectedIndex(), -1);
    EXPECT_EQ(std::any_cast<QString>(box->selectedItem()), QStringLiteral("Bea")) << "a custom value";
    // Row 1 counts within the filtered list; "Beach Boys" also has index 1 in the full list, which
    // is the index reported.
    clickRow(box->listView(), 1);
    EXPECT_EQ(box->selectedIndex(), 1);
    EXPECT_EQ(box->text(), QStringLiteral("Beach Boys"));
    EXPECT_FALSE(box->isOpen());
    // Only a lower bound: typing and choosing give at least one change each, and single letters
    // may announce more.
    EXPECT_GE(*changes, 2);

    box->set_allowCustomUserValue(false);
    // Setting the text of the inner input goes the same way as typing, so it is matched against
    // the items too.
    box->textInput()->set_text(QStringLiteral("Nobody"));
    EXPECT_EQ(box->selectedIndex(), -1);
    EXPECT_FALSE(box->selectedItem().has_value()) << "without custom values a stranger selects nothing";
    box->textInput()->set_text(QStringLiteral("Miles Davis"));
    EXPECT_EQ(box->selectedIndex(), 2) << "an item's text selects the item";
}

TEST_F(ChooserTest, ComboBoxSelectionByCodeAndSharedList)
{
    auto countries = texts({QStringLiteral("Japan")});
    auto* box = place(new ComboBox(countries));
    box->set_selectedItem(QStringLiteral("Atlantis"));
    EXPECT_EQ(box->selectedIndex(), -1);
    EXPECT_EQ(box->text(), QStringLiteral("Atlantis")) << "a custom value by code";
    // Nothing is selected anew here: the combo box matches its kept text again when the collection
    // changes, so the index goes from -1 to 1.
    countries->add(QStringLiteral("Atlantis"));
    EXPECT_EQ(box->selectedIndex(), 1) << "the typed value is found once the list has it";
    box->set_selectedItem(QStringLiteral("Japan"));
    EXPECT_EQ(box->selectedIndex(), 0);

    box->set_errorString(QStringLiteral("Select a country from dropdown"));
    // The error is set on the combo box but shows in the state of its text input; nullopt clears
    // it again.
    EXPECT_EQ(box->textInput()->currentState(), TextInputState::ERROR);
    box->set_errorString(std::nullopt);
    EXPECT_NE(box->textInput()->currentState(), TextInputState::ERROR);

    auto* empty = place(new ComboBox(texts({})), 10, 60);
    EXPECT_EQ(empty->selectedIndex(), -1);
    EXPECT_TRUE(empty->text().isEmpty()) << "an empty list starts empty";
}

TEST_F(ChooserTest, ComboBoxShowsRecordsThroughItemToText)
{
    auto euro = std::make_shared<Record>(Record{QStringLiteral("Euro")});
    auto dollar = std::make_shared<Record>(Record{QStringLiteral("Dollar")});
    auto yen = std::make_shared<Record>(Record{QStringLiteral("Yen")});
    auto currencies = std::make_shared<ArrayCollection<RecordPtr>>(std::vector<RecordPtr>{euro, dollar, yen});
    auto* box = new ComboBox;
    // Set before the data, so the first record's text can be worked out when the collection
    // arrives.
    box->set_itemToText(typedItemToText<RecordPtr>([](const RecordPtr& r) { return r->title; }));
    box->set_dataProvider(currencies);
    place(box);
    box->set_width(200);
    EXPECT_EQ(box->text(), QStringLiteral("Euro")) << "the first record, shown by its text";

    click(box->textInput(), QPointF(20, 10));
    box->textInput()->selectAll();
    // "ol" stands in the middle of "Dollar" and in no other title, so this also shows that the
    // filter looks anywhere in the text and not just at its start.
    type(QStringLiteral("ol"));
    ASSERT_TRUE(box->isOpen());
    ASSERT_EQ(box->listView()->dataProvider()->length(), 1) << "filtered by the records' texts";
    // Two Backspaces remove the two typed letters, leaving the field empty for the next word.
    key(Qt::Key_Backspace);
    key(Qt::Key_Backspace);
    type(QStringLiteral("Yen"));
    EXPECT_EQ(box->selectedIndex(), 2) << "typing a record's text selects that record";
    // The selected item is the record itself and not the typed text, as the cast to RecordPtr
    // confirms.
    EXPECT_EQ(std::any_cast<RecordPtr>(box->selectedItem()), yen);
    box->set_selectedItem(dollar);
    EXPECT_EQ(box->text(), QStringLiteral("Dollar"));
}

TEST_F(ChooserTest, Screenshot)
{
    kit::test::Sheet sheet;
    auto* list = place(new PopUpListView(texts({QStringLiteral("In Collection"), QStringLiteral("On Discogs")})), 20,
                       20);
    list->set_width(160);
    // Each control is laid out before its picture is taken, so the widths set above show in it.
    stage->validateNow();
    sheet.add("drop-down", *list);
    auto* disabled = place(new PopUpListView(texts({QStringLiteral("Disabled")})), 20, 60);
    disabled->set_width(160);
    disabled->set_enabled(false);
    stage->validateNow();
    sheet.add("disabled", *disabled);
    auto* box = place(new ComboBox(texts({QStringLiteral("Beatles"), QStringLiteral("Beach Boys")})), 220, 20);
    box->set_width(180);
    stage->validateNow();
    sheet.add("combo box", *box);
    auto* error = place(new ComboBox(texts({})), 420, 20);
    error->set_width(180);
    error->set_errorString(QStringLiteral("Select a country from dropdown"));
    stage->validateNow();
    sheet.add("combo box error", *error);
    list->openListView();
    stage->validateNow();
    sheet.newRow();
    // The whole stage is captured, because the open list lies outside the bounds of the control.
    sheet.add("open", *stage);
    // Closed before typing in the combo box, so the next picture of the stage shows only that
    // box's list.
    list->closeListView();

    click(box->textInput(), QPointF(20, 10));
    box->textInput()->selectAll();
    type(QStringLiteral("Bea"));
    stage->validateNow();
    sheet.newRow();
    sheet.add("typing filters", *stage);
    sheet.save(QStringLiteral("Chooser"));
    box->closeListView();

    // Pictures are compared in a strip at the left, which keeps differences further along the text
    // from deciding the result.
    const QImage dropDown = sheet.image("drop-down");
    EXPECT_GT(kit::test::pixelsApart(dropDown, sheet.image("disabled"), kit::test::leftStrip(dropDown)), 0)
        << "a disabled list looks disabled";
    const QImage combo = sheet.image("combo box");
    EXPECT_GT(kit::test::pixelsApart(combo, sheet.image("combo box error"), kit::test::leftStrip(combo)), 0)
        << "an error shows in the frame";
    // The open list lies below its box, drawn over what was there.
    const QRect below(20, 20 + int(list->height()) + 4, int(list->width()), 20);
    EXPECT_GT(kit::test::pixelsApart(sheet.image("open"), sheet.image("typing filters"), below), 0);
}
