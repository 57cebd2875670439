// The collection grid: its columns and texts, selection and delete, the toasts of saves,
// add and edit requests, and the sort, type filter and title search over the store's
// collection, before and after a reload.
#include "views/listing/ListingStock.h"

#include "../../CellGeometry.h"
#include "../../themes/StageFixture.h"
#include "app/ui/UiTest.h"
#include "kit/assets/Assets.h"
#include "kit/controls/Button.h"
#include "kit/controls/Check.h"
#include "kit/controls/Label.h"
#include "kit/controls/PopUpListView.h"
#include "kit/controls/ToggleButton.h"
#include "kit/core/FocusOrder.h"
#include "kit/core/System.h"
#include "kit/events/MouseEvent.h"
#include "kit/lists/GridView.h"
#include "kit/testing/Screenshot.h"
#include "kit/time/Timeout.h"
#include "platform/FileIO.h"
#include "platform/Trace.h"
#include "scripts/data/DataManager.h"
#include "scripts/events/AddEditItemEvent.h"
#include "scripts/events/DataManagerEvent.h"
#include "scripts/events/GlobalEventDispatcher.h"
#include "scripts/events/NotificationEvent.h"
#include "scripts/events/SearchEvent.h"
#include "scripts/utils/NotificationManager.h"
#include "scripts/vos/FormItems.h"
#include "scripts/vos/SortType.h"
#include "scripts/vos/TesmoraItem.h"
#include "support/ServiceViews.h"
#include "ui/BorderedThumbnail.h"
#include "ui/IconButtonAndLabel.h"
#include "views/components/SectionSubHeader.h"
#include "views/core/notification/NotificationItemView.h"
#include "views/renderers/CheckboxItemRenderer.h"
#include "views/renderers/ItemSelectionEvent.h"
#include "views/renderers/TitleDescGridViewColumnRendererBase.h"

#include <QDir>
#include <QLabel>
#include <algorithm>
#include <cmath>
#include <QFile>

using namespace tesmora;
using testing_support::waitUntil;

namespace {

using Entry = std::shared_ptr<TesmoraItem>;

// The counter runs on through the whole program, so ids are unique across tests but their numbers
// depend on which tests ran before. Entries made without a type are Vinyl, which the type filter
// tests count on.
Entry make(const QString& title, const QString& type = QStringLiteral("Vinyl"))
{
    auto e = std::make_shared<TesmoraItem>();
    static int next = 0;
    e->set_id(QStringLiteral("ID-%1").arg(++next));
    e->set_title(title);
    e->set_type(type);
    return e;
}

// The trace sink is set as a plain function, which cannot capture a fixture, so the lines are kept
// in a static list. They survive from one test to the next; a test that reads them clears them
// first.
QStringList& traced()
{
    static QStringList lines;
    return lines;
}

void collect(const QString& line)
{
    traced() << line;
}

// Puts one ListingStock on a stage over a store in its own temporary folder. Loads and saves are
// counted from the global dispatcher's events, so tests compare the counters before and after a
// step rather than with fixed totals.
struct ListingStockTest : test::StageFixture {
    static void SetUpTestSuite() { kit::Assets::init(QStringLiteral(TESMORA_SOURCE_DIR "/assets/")); }

    ListingStockTest()
    {
        folder = testing_support::makeTempDir(QStringLiteral("listing"));
        store = std::make_unique<DataManager>(folder);
        area = new kit::LayoutGroup();
        // The toasts get a place to the right of the grid, which ends at x = 880, so that they
        // cannot cover a control that click() aims at.
        area->setPosition(1000, 0);
        stage->addChild(area);
        NotificationManager::getInstance()->set_rootContainer(area);
        testing_support::giveToastsTheirView();
        // The dispatcher is shared by the whole program while the lambdas hold this fixture's
        // address, so the listeners are kept in a ScopedListeners member and not registered
        // loosely.
        listeners.add(GlobalEventDispatcher::getInstance(), DataManagerEvent::COLLECTION_LOADED,
                      [this](kit::Event&) { ++loads; });
        listeners.add(GlobalEventDispatcher::getInstance(), DataManagerEvent::ITEM_SAVED,
                      [this](kit::Event&) { ++saves; });
    }
    ~ListingStockTest() override
    {
        // The grid exists once open() was called. It is deleted here, before the store it was
        // given a pointer to, because the members go after the destructor's body.
        if (grid) {
            stage->removeChild(grid);
            delete grid;
        }
        // The manager is shared by the whole program, so it must not keep a container that belongs
        // to this test.
        NotificationManager::getInstance()->set_rootContainer(nullptr);
    }

    // The grid on the stage, after its own first load of the (empty or seeded) file.
    void open()
    {
        // The new grid starts a load by itself about a second later. Waiting for it here keeps it
        // from falling into the middle of a test, where it would clear a selection or bring in the
        // file's entries in place of unsaved ones.
        grid = new ListingStock(store.get());
        grid->setSize(880, 680); // within the window, so that clicks reach the right edge
        place(grid, 0, 0);
        ASSERT_TRUE(waitUntil([&] { return loads >= 1; }, 5000)) << "the grid asks for a load after 1000 ms";
        stage->validateNow();
    }
    // Entries put into the shown collection, as the form or an import would, unsaved.
    std::vector<Entry> add(const std::vector<Entry>& entries)
    {
        // The false leaves out the save, so neither the saves counter nor the toasts move. The
        // store puts a new entry in front: after add({A, B}) the grid shows B, A, while the
        // returned list keeps the order given.
        for (const Entry& e : entries)
            store->addItem(e, false);
        stage->validateNow();
        return entries;
    }
    void reload()
    {
        // Taken before the load is asked for. Waiting merely for loads >= 1 would succeed at once
        // on the load that open() waited for.
        const int before = loads;
        store->loadCollection();
        ASSERT_TRUE(waitUntil([&] { return loads > before; }, 5000));
        stage->validateNow();
    }
    QStringList titles() const
    {
        QStringList out;
        const DataManager::Collection* c = store->getCollection();
        for (int i = 0; i < c->length(); ++i)
            out << (c->get(i)->title().isNull() ? QStringLiteral("<none>") : c->get(i)->title());
        return out;
    }
    // Goes by the label, so tests do not depend on positions in the list. A label that is not
    // found leaves the sort as it was without a failure, so the spelling must match the option
    // exactly, "Giftted by" included.
    void sortBy(const QString& label)
    {
        auto& options = FormItems::SORT_BY_COLLECTION();
        for (int i = 0; i < options.length(); ++i)
            if (options.get(i).label == label)
                grid->ddlSort()->set_selectedIndex(i);
        stage->validateNow();
    }
    void filterBy(const QString& label)
    {
        auto& types = FormItems::FILTER_BY_TYPES();
        for (int i = 0; i < types.length(); ++i)
            if (types.get(i).label == label)
                grid->ddlFilter()->set_selectedIndex(i);
        stage->validateNow();
    }
    // Calls the grid's handler directly, without the header's search box. The grid reacts to the
    // scope "In Collection"; with another scope the call must change nothing.
    void search(const QString& text, const QString& scope = QStringLiteral("In Collection"))
    {
        SearchEvent event(SearchEvent::SEARCH_INITIATES, text, scope);
        grid->searchTitle(event);
        stage->validateNow();
    }
    // Being ticked is held twice: as a flag on the entry and as the grid's selection list. Both
    // are set here, so that code reading either one sees the same state, and no drawn cell is
    // needed.
    void tick(const Entry& e, bool selected)
    {
        e->set_isSelected(selected);
        ItemSelectionEvent event(ItemSelectionEvent::SELECTION_CHANGED, std::any(e), selected);
        grid->onItemSelectionChange(event);
    }
    void click(kit::DisplayObject* object)
    {
        // A real mouse click at the object's centre, so the object must be shown and lie within
        // the window. Here press() is the base class's overload for a point; the using-declaration
        // below is needed because the press() declared in this struct would hide it.
        const QPoint p = centre(object);
        press(p);
        release(p);
        stage->validateNow();
    }
    // A click as the item hears it (the icon's and the text's clicks bubble to it).
    void press(kit::DisplayObject* item)
    {
        kit::Event clicked(kit::MouseEvent::CLICK, true);
        item->dispatchEvent(clicked);
        stage->validateNow();
    }
    using test::StageFixture::press;
    // Other children of the container are passed over by the cast. A toast counts as soon as its
    // view has been added.
    std::vector<NotificationItemView*> toasts() const
    {
        std::vector<NotificationItemView*> out;
        for (int i = 0; i < area->numChildren(); ++i)
            if (auto* t = dynamic_cast<NotificationItemView*>(area->getChildAt(i)))
                out.push_back(t);
        return out;
    }
    QStringList headers() const
    {
        QStringList out;
        for (const kit::GridViewColumnPtr& c : *grid->dgListing()->columns())
            out << c->headerText();
        return out;
    }

    QString folder;
    std::unique_ptr<DataManager> store;
    kit::LayoutGroup* area = nullptr;
    ListingStock* grid = nullptr;
    kit::ScopedListeners listeners;
    int loads = 0;
    int saves = 0;
};

} // namespace

TEST_F(ListingStockTest, ColumnTexts)
{
    auto e = make("T");
    // Conditions are stored as numbers and shown as names: 1 gives "Near Mint" and 3 gives "Very
    // Good", each on the line below its heading.
    e->set_coverCondition(1);
    e->set_mediaCondition(3);
    EXPECT_EQ(ListingStock::getConditionText(*e), "Cover -\nNear Mint\nMedia -\nVery Good");

    e->set_addedOnType(QStringLiteral("Dated"));
    // Half past eleven at night, local time, is chosen with care: west of UTC that moment already
    // belongs to 6 March in UTC, so a text taken from UTC would show the wrong day.
    e->set_addedOnDate(QDateTime(QDate(2021, 3, 5), QTime(23, 30), Qt::LocalTime));
    EXPECT_EQ(ListingStock::getAddedOnDate(*e), "05/03/2021");
    e->set_addedOnDate(QDateTime());
    EXPECT_EQ(ListingStock::getAddedOnDate(*e), "Dated") << "marked dated without a date";
    e->set_addedOnType(QStringLiteral("Undated"));
    // A valid date is set here on purpose. The type decides first, so "Undated" hides the date,
    // and the type's own word is also what stands in when a dated entry has no valid date.
    e->set_addedOnDate(QDateTime(QDate(2021, 3, 5), QTime(1, 0), Qt::LocalTime));
    EXPECT_EQ(ListingStock::getAddedOnDate(*e), "Undated");

    e->set_numberOfDisc(2);
    e->set_vinylSpeed(QStringLiteral("45 RPM"));
    EXPECT_EQ(ListingStock::getMediaDetails(*e), "2 Vinyl\n45 RPM");
    auto cd = make("C", "CD");
    cd->set_numberOfDisc(1);
    EXPECT_EQ(ListingStock::getMediaDetails(*cd), "1 CD");
    auto tape = make("K", "Cassette");
    tape->set_numberOfDisc(1);
    // The cassette is given a speed to show that the type decides on the second line, not whether
    // a speed is filled in.
    tape->set_vinylSpeed(QStringLiteral("33 RPM"));
    EXPECT_EQ(ListingStock::getMediaDetails(*tape), "1 Cassette") << "no speed line";
}

TEST_F(ListingStockTest, LargeAndSmallColumnSetsAndTheToggles)
{
    open();
    const double screen = kit::System::mainScreenBounds().width;
    EXPECT_EQ(headers(), QStringList({"Title, description", "Condition", "Cat#", "Since (DD/MM/YYYY)", "Price",
                                      "Notes", ""}));
    std::vector<std::optional<double>> widths;
    for (const kit::GridViewColumnPtr& c : *grid->dgListing()->columns())
        widths.push_back(c->width());
    // Most widths are shares of the main screen's width, not of the grid's: on a screen 1920 wide,
    // 0.08 makes 153.6. The title column has no width of its own, and the last column is fixed at
    // 50.
    const std::vector<std::optional<double>> large = {std::nullopt,     0.08 * screen, 0.10 * screen, 0.08 * screen,
                                                      0.08 * screen,    0.11 * screen, 50.0};
    ASSERT_EQ(widths.size(), large.size());
    for (std::size_t i = 0; i < widths.size(); ++i) {
        ASSERT_EQ(widths[i].has_value(), large[i].has_value()) << i;
        if (widths[i]) {
            EXPECT_NEAR(*widths[i], *large[i], 1e-9) << i;
        }
    }
    // The pointer is kept, not a copy of the columns, so the comparisons below can tell the same
    // set from an equal one that was built again.
    const auto largeSet = grid->dgListing()->columns();

    // The toggle of the style shown changes nothing and stays selected.
    click(grid->btnExpand());
    EXPECT_EQ(grid->dgListing()->columns(), largeSet);
    EXPECT_TRUE(grid->btnExpand()->selected());
    EXPECT_FALSE(grid->btnShorten()->selected());

    click(grid->btnShorten());
    EXPECT_FALSE(grid->isLargeStyle());
    EXPECT_TRUE(grid->btnShorten()->selected());
    EXPECT_FALSE(grid->btnExpand()->selected());
    EXPECT_EQ(headers(), QStringList({"Title, description", "Type", "Media", "Condition", "Since (DD/MM/YYYY)",
                                      "Price", "Notes", ""}));
    const auto smallSet = grid->dgListing()->columns();
    click(grid->btnExpand());
    EXPECT_EQ(grid->dgListing()->columns(), largeSet) << "each set is built once and kept";
    click(grid->btnShorten());
    EXPECT_EQ(grid->dgListing()->columns(), smallSet);
}

TEST_F(ListingStockTest, SelectionHoldsEachEntryOnceAndDrivesDelete)
{
    open();
    EXPECT_FALSE(grid->btnDelete()->isEnabled()) << "empty grid: Delete off";
    const auto rows = add({make("A"), make("B")});
    tick(rows[0], true);
    // Ticking the same entry twice must not list it twice, or one untick would leave it behind and
    // a delete would meet it two times.
    tick(rows[0], true);
    EXPECT_EQ(grid->currentSelection(), std::vector<Entry>({rows[0]})) << "no duplicates";
    EXPECT_TRUE(grid->btnDelete()->isEnabled());
    tick(rows[1], true);
    tick(rows[0], false);
    EXPECT_EQ(grid->currentSelection(), std::vector<Entry>({rows[1]}));
    tick(rows[1], false);
    EXPECT_TRUE(grid->currentSelection().empty());
    EXPECT_FALSE(grid->btnDelete()->isEnabled());

    // Through the real cell: a click on a row's box.
    auto* cell = dynamic_cast<CheckboxItemRenderer*>(grid->dgListing()->cellAt(0, 6));
    // Column 6 is the untitled last of the seven large columns. In the small set that index is
    // "Notes" and the box sits in column 7, so this lookup holds for the large style.
    ASSERT_NE(cell, nullptr);
    click(cell->checkBox());
    EXPECT_EQ(grid->currentSelection().size(), 1u);
    // A click in the cell has to do both things that tick() does by hand: set the entry's flag and
    // reach the grid's selection.
    EXPECT_TRUE(grid->currentSelection()[0]->isSelected());
    EXPECT_TRUE(grid->btnDelete()->isEnabled());
}

TEST_F(ListingStockTest, DeletingThreeWritesOnceToastsOnceAndEmptiesTheSelectionLater)
{
    open();
    const auto rows = add({make("A"), make("B"), make("C"), make("D")});
    // rows keeps the order of adding, so these are A, B and C, although the grid shows D, C, B, A.
    for (int i = 0; i < 3; ++i)
        tick(rows[i], true);
    const int savesBefore = saves;
    press(grid->btnDelete());
    EXPECT_EQ(saves - savesBefore, 1) << "one write for three entries";
    EXPECT_EQ(titles(), QStringList({"D"}));
    EXPECT_EQ(grid->currentSelection().size(), 3u) << "kept for the 100 ms after the delete";
    // The entries leave the collection and the file at once, while the selection is emptied by a
    // timer. Code that looks at the selection right after a delete still finds the deleted
    // entries.
    ASSERT_TRUE(waitUntil([&] { return grid->currentSelection().empty(); }, 2000));
    EXPECT_FALSE(grid->btnDelete()->isEnabled());
    const auto shown = toasts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->notification().notificationType(), NotificationType::COMPLETED);
    EXPECT_EQ(shown[0]->notification().notificationValue(), "Updated successfully.");
    // Read back from the disk rather than asked of the store, so it proves that the write arrived.
    const platform::JsonValue file =
        platform::parseJson(platform::readFile(folder + QStringLiteral("/#data/saves.json")));
    EXPECT_EQ(file.size(), 1u) << "the file holds the one entry left";

    // press() sends the event even to a disabled button, so this checks the delete handler itself:
    // with an empty selection it must return without writing.
    press(grid->btnDelete());
    EXPECT_EQ(saves - savesBefore, 1) << "an empty selection deletes nothing";
}

TEST_F(ListingStockTest, AReloadClearsTheSelection)
{
    open();
    const auto rows = add({make("A"), make("B")});
    // The reload takes its entries from the file and add() does not write them, so without this
    // save nothing would come back.
    store->saveCollection();
    tick(rows[0], true);
    reload();
    EXPECT_TRUE(grid->currentSelection().empty());
    EXPECT_FALSE(grid->btnDelete()->isEnabled());
    const int savesBefore = saves;
    press(grid->btnDelete());
    EXPECT_EQ(saves, savesBefore) << "no rewrite, no toast for a stale selection";
    // The grid shows the store's own collection object and not a copy, still so after a reload.
    // Sort and filter functions set on that object therefore act on what the grid shows.
    EXPECT_EQ(grid->dgListing()->dataProvider().get(), store->getCollection());
    EXPECT_EQ(titles(), QStringList({"B", "A"}));
}

TEST_F(ListingStockTest, AFailedDeleteWriteShowsTheErrorNotSuccess)
{
    // Lines left by an earlier test could otherwise satisfy the search for "Delete" below.
    traced().clear();
    platform::setTraceSink(&collect);
    open();
    const auto rows = add({make("A")});
    // The file's place is taken by a folder: the write cannot land.
    const QString file = folder + QStringLiteral("/#data/saves.json");
    QFile::remove(file);
    // mkpath cannot make a folder where a file stands, hence the removal above. The inner folder
    // keeps this one from being empty, so a write that renames a finished file into place cannot
    // replace it either.
    ASSERT_TRUE(QDir().mkpath(file + QStringLiteral("/blocked")));
    tick(rows[0], true);
    press(grid->btnDelete());
    const auto shown = toasts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->notification().notificationType(), NotificationType::ERROR);
    EXPECT_FALSE(shown[0]->notification().notificationValue().isEmpty());
    EXPECT_NE(shown[0]->notification().notificationValue(), "Updated successfully.");
    // The technical error goes to the trace while the user gets a sentence in the toast; both
    // halves are checked.
    EXPECT_TRUE(std::any_of(traced().begin(), traced().end(), [](const QString& l) { return l.contains("Delete"); }));
    platform::setTraceSink(nullptr);
    EXPECT_EQ(shown[0]->notification().notificationValue(),
              "The entries could not be deleted: the collection file could not be written.")
        << "a sentence, not the raw error";
    EXPECT_EQ(titles(), QStringList{"A"}) << "the entry stays, as the file still holds it";

    // Past the settling time of a delete the row is still ticked and "Delete" still works.
    waitUntil([] { return false; }, 3 * ListingStock::DELETE_SETTLE_MS);
    // A successful delete empties the selection after DELETE_SETTLE_MS. Still finding the entry
    // after three times that long shows that the failed one did not start the emptying.
    EXPECT_EQ(grid->currentSelection(), std::vector<Entry>{rows[0]});
    EXPECT_TRUE(rows[0]->isSelected());
    EXPECT_TRUE(grid->btnDelete()->isEnabled()) << "the user can try again";

    // The folder takes writes again: the same "Delete" now removes the entry.
    ASSERT_TRUE(QDir(file).removeRecursively());
    // Counted afresh, since the failed attempt must not have counted as a save. The button is
    // pressed without ticking again: the selection that was kept is enough.
    const int savesBefore = saves;
    press(grid->btnDelete());
    EXPECT_EQ(saves - savesBefore, 1);
    EXPECT_TRUE(titles().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return grid->currentSelection().empty(); }, 2000));
    EXPECT_FALSE(grid->btnDelete()->isEnabled());
}

TEST_F(ListingStockTest, ANewSortFilterOrSearchShowsTheTopOfTheGrid)
{
    open();
    // Many matches: scrolled to the end, a search that keeps half the rows could still show
    // the end of its matches.
    std::vector<Entry> entries;
    // Odd numbers become Moon Songs, even ones Harbour Lights, and multiples of three are CDs. The
    // number has three digits, so "moon song 1" finds 100 to 199 but not 001. That leaves 34 vinyl
    // entries, still more than fit in the grid, so scrolling stays possible at each step.
    for (int i = 0; i < 240; ++i)
        entries.push_back(make(i % 2 ? QStringLiteral("Moon Song %1").arg(i, 3, 10, QLatin1Char('0'))
                                     : QStringLiteral("Harbour Lights %1").arg(i),
                               i % 3 ? QStringLiteral("Vinyl") : QStringLiteral("CD")));
    add(entries);
    kit::GridView* view = grid->dgListing();
    // 1e9 lies far beyond the end and is cut back to the last possible position. The two ASSERTs
    // make sure there was something to scroll; without them a view that never left the top would
    // pass.
    auto scrollToEnd = [&] {
        view->set_scrollY(1e9);
        stage->validateNow();
        ASSERT_GT(view->scrollY(), 0.0);
        ASSERT_GT(view->firstVisibleRow(), 0);
    };
    // The steps run in this order and each builds on the state left by those before it: the
    // narrower search, for example, runs with the title sort and the Vinyl filter in force. Moving
    // a step changes how many rows the others see.
    const struct {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"search", [&] { search(QStringLiteral("Moon Song")); }},
        {"sort", [&] { sortBy(QStringLiteral("Title")); }},
        {"filter", [&] { filterBy(QStringLiteral("Vinyl")); }},
        {"another search", [&] { search(QStringLiteral("moon song 1")); }},
        {"search removed", [&] { click(grid->lblRemoveSearch()); }},
        {"date order", [&] { sortBy(QStringLiteral("Date addition")); }},
        {"all types", [&] { filterBy(QStringLiteral("All")); }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        scrollToEnd();
        change();
        stage->validateNow();
        EXPECT_EQ(view->scrollY(), 0.0);
        EXPECT_EQ(view->firstVisibleRow(), 0) << "the first row of the new view is at the top";
    }
    // By now sort, filter and search have been taken back, so the store's order shows again with
    // the newest entry first: number 239, which is odd and so a Moon Song.
    EXPECT_EQ(titles().front(), QStringLiteral("Moon Song 239"));

    // A save (the form's, a delete's) leaves the place as it is.
    scrollToEnd();
    // A save also makes the store send an event, but what is shown stays the same, so the user
    // must not lose the place in a long list.
    const double place = view->scrollY();
    store->saveCollection();
    stage->validateNow();
    EXPECT_EQ(view->scrollY(), place);
}

TEST_F(ListingStockTest, ASaveThatWaitedForALoadAndFailedIsAnErrorToast)
{
    // A file where the data folder should be: loads find no collection, no write lands.
    platform::writeFileAtomic(folder + QStringLiteral("/#data"), "a file where the folder should be");
    // A load that finds no collection still reports that it is done, which is what open() waits
    // for.
    open();
    store->loadCollection();
    // The load started above is still running, so the store accepts the entry and puts off the
    // write. At this moment the result cannot tell how the write will end; a later failure can
    // reach the user through the toast alone.
    EXPECT_TRUE(store->addItem(make("A"))) << "the save waits for the load";
    ASSERT_TRUE(waitUntil([&] { return !toasts().empty(); }, 5000));
    const auto shown = toasts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->notification().notificationType(), NotificationType::ERROR);
    EXPECT_TRUE(shown[0]->notification().notificationValue().startsWith(
        "The collection could not be saved: the folder of the collection file is missing and cannot be made."))
        << shown[0]->notification().notificationValue().toStdString();
    // A failed write must not send the ITEM_SAVED event, which other code may take as proof that
    // the file is up to date.
    EXPECT_EQ(saves, 0);
}

TEST_F(ListingStockTest, EverySaveToastsAndRequestsLeaveTheGrid)
{
    open();
    const auto rows = add({make("A"), make("B")});
    // Editing, adding with a save and deleting take different ways through the store, yet each
    // must bring one toast. The add() above saved nothing and so adds none, which makes three.
    ASSERT_TRUE(store->editItem(rows[0])) << "as the form saves";
    ASSERT_TRUE(store->addItem(make("Imported"))) << "as an import saves";
    tick(rows[1], true);
    press(grid->btnDelete());
    const auto shown = toasts();
    ASSERT_EQ(shown.size(), 3u);
    for (NotificationItemView* t : shown)
        EXPECT_EQ(t->notification().notificationValue(), "Updated successfully.");

    std::vector<kit::Event*> heard; // only compared by address: the grid's own event is gone after it
    std::vector<QString> types;
    std::vector<std::shared_ptr<KestoItem>> values;
    for (const QString& type : {AddEditItemEvent::ADD_NEW, AddEditItemEvent::EDIT})
        grid->addEventListener(type, [&](kit::Event& e) {
            // Type and value are copied inside the listener, while the event is still alive. The
            // address is kept for comparison and must not be followed later.
            heard.push_back(&e);
            types.push_back(e.type());
            values.push_back(e.as<AddEditItemEvent>()->value());
        });
    press(grid->btnAddNew());
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(types[0], AddEditItemEvent::ADD_NEW);
    // No entry is attached to a request for a new one; an edit request carries the entry to be
    // changed.
    EXPECT_EQ(values[0], nullptr);

    auto* cell = dynamic_cast<CheckboxItemRenderer*>(grid->dgListing()->cellAt(0, 6));
    ASSERT_NE(cell, nullptr);
    ASSERT_NE(cell->btnEdit(), nullptr) << "the collection grid's cells can edit";
    AddEditItemEvent request(AddEditItemEvent::EDIT, CheckboxItemRenderer::entryOf(cell->data()));
    // Sent from the cell, as its edit button would cause it, so the check includes the way from
    // the cell up to the grid.
    cell->dispatchEvent(request);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1], &request) << "the cell's own event, passed on";
    EXPECT_EQ(values[1], store->getCollection()->get(0));
}

TEST_F(ListingStockTest, SortsAscendingWithAbsentTextsFirstAndDateAdditionRestores)
{
    open();
    // A null title here and an empty one further down: the two are different texts to the sort,
    // and null has to come before empty.
    auto none = make(QString());
    auto gifted = make("Zulu");
    gifted->set_giftedFrom(QStringLiteral("Mia"));
    auto cheap = make("Bravo");
    cheap->set_purchasePrice(0);
    auto dear = make("alpha");
    dear->set_purchasePrice(30);
    auto mid = make("");
    mid->set_purchasePrice(7.5);
    // With these two, the five prices are distinct: Bravo 0, Zulu 3, the empty title 7.5, the null
    // title 12 and alpha 30. A price of 0 is a real price and sorts first.
    none->set_purchasePrice(12);
    gifted->set_purchasePrice(3);
    add({none, gifted, cheap, dear, mid}); // shown newest first: "", alpha, Bravo, Zulu, none
    const QStringList newestFirst = titles();
    EXPECT_EQ(newestFirst, QStringList({"", "alpha", "Bravo", "Zulu", "<none>"}));

    sortBy("Title");
    // The comparison goes by character code, so the capital Z of "Zulu" comes before the small a
    // of "alpha".
    EXPECT_EQ(titles(), QStringList({"<none>", "", "Bravo", "Zulu", "alpha"}));
    sortBy("Giftted by");
    EXPECT_EQ(titles().last(), "Zulu") << "entries without a giver first";
    EXPECT_EQ(titles().mid(0, 4), QStringList({"", "alpha", "Bravo", "<none>"})) << "stable among equals";
    sortBy("Price");
    EXPECT_EQ(titles(), QStringList({"Bravo", "Zulu", "", "<none>", "alpha"}));
    sortBy("Date addition");
    EXPECT_EQ(titles(), newestFirst);
    // Date addition has no comparison function: taking the function away is what brings the
    // store's order back.
    EXPECT_FALSE(store->getCollection()->sortCompareFunction());
    EXPECT_EQ(store->getCollection()->array()[0], mid) << "the store's own order never changes";
}

TEST(ListingStockSort, EachOfTheNineOrdersSortsByItsOwnKey)
{
    // Three entries differ only in the key under test, added in the reverse of its order:
    // the right key sorts them, a comparison of any other key leaves them as added.
    using Set = std::function<void(TesmoraItem&, int rank)>;
    // A new sort type needs a row here with a setter that makes its key grow with the rank. The
    // setters must leave other keys alone, or a comparison by the wrong key could pass.
    const struct {
        SortType sort;
        Set set;
    } cases[] = {
        {SortType::ByTitle, [](TesmoraItem& e, int r) { e.set_title(QString(QChar(u'a' + r))); }},
        {SortType::ByArtist, [](TesmoraItem& e, int r) { e.set_artist(QString(QChar(u'a' + r))); }},
        {SortType::ByYear, [](TesmoraItem& e, int r) { e.set_yearOfRelease(1960 + r); }},
        {SortType::ByPublisher, [](TesmoraItem& e, int r) { e.set_publisherLabel(QString(QChar(u'a' + r))); }},
        {SortType::ByCoverCondition, [](TesmoraItem& e, int r) { e.set_coverCondition(r); }},
        {SortType::ByMediaCondition, [](TesmoraItem& e, int r) { e.set_mediaCondition(r); }},
        {SortType::ByPrice, [](TesmoraItem& e, int r) { e.set_purchasePrice(2.5 * r); }},
        {SortType::ByGiftedBy, [](TesmoraItem& e, int r) { e.set_giftedFrom(QString(QChar(u'a' + r))); }},
    };
    // Eight rows in the table and ByDate make nine. ByDate is counted apart because it has no
    // comparison that could be run in the loop.
    int covered = 1; // ByDate below
    for (const auto& c : cases) {
        ++covered;
        const ListingStock::Compare compare = ListingStock::compareFor(c.sort);
        ASSERT_TRUE(compare) << sortTypeIndex(c.sort);
        std::vector<Entry> entries;
        // Ranks 2, 1, 0 are added in turn. The right comparison gives 0, 1, 2; one that sees no
        // difference leaves 2, 1, 0, because the sort below is stable. Rank 0 also puts the value
        // zero to the test for prices and conditions.
        for (int rank = 2; rank >= 0; --rank) {
            auto e = std::make_shared<TesmoraItem>();
            e->set_id(QString::number(rank));
            c.set(*e, rank);
            entries.push_back(e);
        }
        // compare() returns a negative number, zero or a positive one, while stable_sort wants to
        // know whether a comes before b. It has to be < 0: with <= 0 equal entries would each
        // claim to come first, which the algorithm does not allow.
        std::stable_sort(entries.begin(), entries.end(),
                         [&](const Entry& a, const Entry& b) { return compare(a, b) < 0; });
        QStringList order;
        for (const Entry& e : entries)
            order << e->id();
        EXPECT_EQ(order, QStringList({"0", "1", "2"})) << "sort " << sortTypeIndex(c.sort);
    }
    EXPECT_FALSE(ListingStock::compareFor(SortType::ByDate)) << "date addition is the store's own order";
    EXPECT_EQ(covered, 9);
}

TEST_F(ListingStockTest, TypeFilterAndTitleSearch)
{
    open();
    // "Bea" is the near miss for the search "beat". The grid shows the five in reverse, so the
    // expected lists begin with the last entry that matches.
    add({make("Heartbeat Sessions"), make("BEAT BOX", "CD"), make("Offbeat", "Cassette"), make("Bea"),
         make(QString::fromUtf8("\u00c9t\u00e9"), "CD")});
    filterBy("CD");
    EXPECT_EQ(titles(), QStringList({QString::fromUtf8("\u00c9t\u00e9"), "BEAT BOX"}));
    filterBy("Vinyl");
    EXPECT_EQ(titles(), QStringList({"Bea", "Heartbeat Sessions"}));
    filterBy("All");
    EXPECT_EQ(titles().size(), 5) << "cassettes show only under All";
    // The function has to be gone, not merely replaced by one that lets everything through.
    EXPECT_FALSE(store->getCollection()->filterFunction()) << "All without a search removes the filter";

    EXPECT_FALSE(grid->removeSearchContainer()->visible());
    search("beat");
    // The match ignores case and may lie anywhere in the title: at the end of "Offbeat", at the
    // start of "BEAT BOX", inside "Heartbeat".
    EXPECT_EQ(titles(), QStringList({"Offbeat", "BEAT BOX", "Heartbeat Sessions"}));
    EXPECT_TRUE(grid->removeSearchContainer()->visible());
    EXPECT_TRUE(grid->removeSearchContainer()->includeInLayout());

    search(QString::fromUtf8("\u00e9"));
    EXPECT_EQ(titles(), QStringList({QString::fromUtf8("\u00c9t\u00e9")})) << "lower-cased fully, not only ASCII";

    search("Zzz", QStringLiteral("On Discogs"));
    EXPECT_EQ(titles(), QStringList({QString::fromUtf8("\u00c9t\u00e9")})) << "another scope changes nothing";

    // Type and search must both hold. Three titles contain "beat", but "Offbeat" is a cassette and
    // "BEAT BOX" a CD, which leaves one.
    filterBy("Vinyl");
    search("beat");
    EXPECT_EQ(titles(), QStringList({"Heartbeat Sessions"}));
    filterBy("All");
    EXPECT_EQ(titles(), QStringList({"Offbeat", "BEAT BOX", "Heartbeat Sessions"})) << "the search stays";

    click(grid->lblRemoveSearch());
    EXPECT_EQ(titles().size(), 5);
    EXPECT_FALSE(grid->removeSearchContainer()->visible());
    // currentSearch() holds no value at all when there is no search, which is different from
    // holding an empty text.
    EXPECT_FALSE(grid->currentSearch().has_value());
}

// No row to show is never a blank grid: a line says why, and how to add to an empty
// collection.
TEST_F(ListingStockTest, AnEmptyGridSaysWhyInTheRowsPlace)
{
    open();
    kit::GridView* view = grid->dgListing();
    ASSERT_NE(view->emptyLabel(), nullptr);
    // The text counts while the label is visible. A hidden label may still hold an old sentence,
    // which the user does not see.
    const auto line = [view] { return view->emptyLabel()->visible() ? view->emptyLabel()->text() : QString(); };
    EXPECT_TRUE(line().contains(QStringLiteral("The collection is empty"))) << line().toStdString();
    EXPECT_TRUE(line().contains(QStringLiteral("\"Add New\""))) << "says how to add: " << line().toStdString();
    kit::test::saveScreenshot(*grid, QStringLiteral("listing-empty-collection"));

    // Both entries are Vinyl, so the type CD alone leaves no row, while Vinyl needs the search
    // "zzz" to do so.
    add({make("Heartbeat Sessions"), make("BEAT BOX")});
    EXPECT_EQ(line(), QString()) << "rows: no line";

    const struct {
        QString search;
        QString type;
        QString said;
    } cases[] = {
        {QStringLiteral("zzz"), QStringLiteral("All"), QStringLiteral("No entry matches \"zzz\".")},
        {QString(), QStringLiteral("CD"), QStringLiteral("No entry of the type \"CD\".")},
        {QStringLiteral("zzz"), QStringLiteral("Vinyl"), QStringLiteral("No entry of the type \"Vinyl\" matches \"zzz\".")},
    };
    for (const auto& c : cases) {
        // press() and not click(): in the first round no search is in force and the label is
        // hidden, so a mouse click would not reach it. Clearing first makes each case start
        // without the search of the one before.
        press(grid->lblRemoveSearch());
        filterBy(c.type);
        // The case without a text must run without a search; sending an empty one would test
        // something else.
        if (!c.search.isEmpty())
            search(c.search);
        // Compares the start alone, because the line may go on after this sentence.
        EXPECT_TRUE(line().startsWith(c.said)) << c.said.toStdString() << " / shown: " << line().toStdString();
    }
    press(grid->lblRemoveSearch());
    filterBy("All");
    EXPECT_EQ(line(), QString());
}

TEST_F(ListingStockTest, SortTypeAndSearchStayInForceAfterAReload)
{
    open();
    // Two of the five pass both conditions: "Beat C" is a CD, "Beat D" a cassette and "Other"
    // lacks the word. Losing the filter or the search in the reload would therefore add a row.
    add({make("Beat C", "CD"), make("Beat A"), make("Beat B"), make("Other"), make("Beat D", "Cassette")});
    store->saveCollection();
    sortBy("Title");
    filterBy("Vinyl");
    search("beat");
    EXPECT_EQ(titles(), QStringList({"Beat A", "Beat B"}));
    reload();
    EXPECT_EQ(titles(), QStringList({"Beat A", "Beat B"})) << "the loaded entries, sorted and filtered";
    // The filter hides entries and does not remove them: the store holds the five while two are
    // shown.
    EXPECT_EQ(store->getCollection()->array().size(), 5u);
    EXPECT_TRUE(grid->removeSearchContainer()->visible());
    EXPECT_EQ(grid->ddlSort()->textOf(grid->ddlSort()->selectedItem()), "Title");
}

// What the grid shows in the middle of the first shown row's thumbnail.
static QColor listingThumbMiddle(ListingStock& grid)
{
    // Gives an invalid colour when the first shown row has no cell of the expected kind, so the
    // caller's colour check has nothing that could match by luck.
    kit::GridView* view = grid.dgListing();
    auto* cell = dynamic_cast<TitleDescGridViewColumnRendererBase*>(view->cellAt(view->firstVisibleRow(), 0));
    if (!cell)
        return {};
    const BorderedThumbnail* thumb = cell->alThumb();
    // Both points are taken in global coordinates and subtracted, which gives the place within the
    // grid however deep the thumbnail is nested in the row.
    const kit::Point at = thumb->localToGlobal({thumb->width() / 2, thumb->height() / 2});
    const kit::Point base = grid.localToGlobal({0, 0});
    return ui_test::colourAt(kit::test::renderToImage(grid), grid, at.x - base.x, at.y - base.y);
}

TEST_F(ListingStockTest, ScreenshotsOfLargeAndSmallRows)
{
    QImage photo(testing_support::testData(QStringLiteral("kit/photo-120x90.jpg")));
    ASSERT_FALSE(photo.isNull());
    // The middle of the 120 x 90 photo, to be compared with the middle of the drawn thumbnail.
    const QColor photoMiddle = photo.pixelColor(60, 45);
    open();
    for (int i = 0; i < 4; ++i) {
        auto e = make(QStringLiteral("Heartbeat Sessions %1").arg(i), i % 2 ? "CD" : "Vinyl");
        e->set_artist(QStringLiteral("Nina Davis"));
        e->set_thumbImage(testing_support::testData(QStringLiteral("kit/photo-120x90.jpg")));
        e->set_acquiredInWay(QStringLiteral("Purchased"));
        e->set_purchasePrice(7.5 * i);
        e->set_rating(i + 1);
        e->set_numberOfDisc(1);
        e->set_vinylSpeed(QStringLiteral("33.5 RPM"));
        e->generateLongDetails();
        add({e});
    }
    search("heart");
    // Covers are read in the background. Without this wait the picture could be taken before they
    // arrive; the layout pass after it lets the cells take them in.
    ASSERT_TRUE(testing_support::waitForBackgroundWork()) << "the covers are read";
    stage->validateNow();
    kit::test::saveScreenshot(*grid, QStringLiteral("collection-grid-large"));
    namespace geo = testing_support::geometry;
    kit::GridView* view = grid->dgListing();
    // Both row numbers count as shown, hence the + 1: first 0 and last 3 make four rows. Fewer
    // would mean that the checks of the cells skip some entries.
    ASSERT_EQ(view->lastVisibleRow() - view->firstVisibleRow() + 1, 4) << "the four found entries show";
    QStringList faults = geo::cellFaults(*view);
    EXPECT_TRUE(faults.isEmpty()) << "large rows:\n" << faults.join(u'\n').toStdString();
    // Measured now, because the switch to small rows puts other cells in their place.
    const double largeRow = geo::globalRect(view->cellAt(view->firstVisibleRow(), 0)).height();
    QColor shown = listingThumbMiddle(*grid);
    EXPECT_TRUE(ui_test::near(shown, photoMiddle, 24)) << "large rows show the cover: " << shown.name().toStdString();
    press(grid->btnShorten());
    // The handler is called directly, so the change of style does not hang on how the toggle takes
    // the bare CLICK above. The event made here lives until the end of the statement, which is
    // long enough for the call.
    grid->onShrinkStyleRequest(*std::make_unique<kit::Event>(kit::Button::TRIGGER));
    stage->validateNow(); // the smaller rows' cells, which start reading their covers
    ASSERT_TRUE(testing_support::waitForBackgroundWork()) << "the smaller rows' covers are read";
    stage->validateNow();
    EXPECT_FALSE(grid->isLargeStyle());
    kit::test::saveScreenshot(*grid, QStringLiteral("collection-grid-small"));
    faults = geo::cellFaults(*view);
    EXPECT_TRUE(faults.isEmpty()) << "small rows:\n" << faults.join(u'\n').toStdString();
    const double smallRow = geo::globalRect(view->cellAt(view->firstVisibleRow(), 0)).height();
    EXPECT_LT(smallRow, largeRow) << "the rows shrank";
    shown = listingThumbMiddle(*grid);
    EXPECT_TRUE(ui_test::near(shown, photoMiddle, 24)) << "small rows show the cover: " << shown.name().toStdString();
}

// A collector's entries: a 5 000-character title, right-to-left texts, twelve labels and a
// long note. Whatever the sort, type filter, search, scroll position and row size, each
// row holds its cells' content, no text runs past its cell, and the rows do not overlap.
TEST_F(ListingStockTest, LongTextsStayInsideTheirRowsThroughSortFilterSearchAndRowSizes)
{
    open();
    QString title = QStringLiteral("Complete Marathon Sessions");
    for (int i = 0; title.size() < 5000; ++i)
        title += i % 3 ? QStringLiteral(" Remastered") : QStringLiteral(" Anthology");
    // The loop adds whole words and stops somewhere past 5000, so the end is cut to give exactly
    // that length, perhaps in the middle of a word.
    title.truncate(5000);
    QStringList labels;
    for (int i = 1; i <= 12; ++i)
        labels << QStringLiteral("Label Number %1 Records").arg(i);
    QString note;
    while (note.size() < 1500)
        note += QStringLiteral("Bought at the Saturday fair; the sleeve has a small seam split. ");
    std::vector<Entry> entries;
    for (int i = 0; i < 12; ++i) {
        Entry e = make(QStringLiteral("Plain Title %1").arg(i), i % 2 ? "CD" : "Vinyl");
        e->set_artist(QStringLiteral("Some Artist"));
        entries.push_back(e);
    }
    Entry marathon = make(title);
    marathon->set_artist(QStringLiteral("Marathon Ensemble"));
    Entry rtl = make(QStringLiteral("\u0623\u063A\u0627\u0646\u064A \u0627\u0644\u0635\u0628\u0627\u062D"));
    rtl->set_artist(QStringLiteral("\u0641\u064A\u0631\u0648\u0632"));
    Entry twelve = make(QStringLiteral("Twelve Labels Compilation"), QStringLiteral("CD"));
    twelve->set_publisherLabel(labels.join(QStringLiteral(", ")));
    twelve->set_catalogueNumber(QStringLiteral("VA 12 / VA 12A / VA 12B / VA 12C / VA 12D / VA 12E"));
    Entry noted = make(QStringLiteral("Long Note Pressing"));
    noted->set_personalNotes(note);
    for (const Entry& e : {marathon, rtl, twelve, noted}) {
        e->generateLongDetails();
        // Each one is inserted at index 3 and pushes the earlier ones on, so the twelve plain
        // entries must already be there. The long title ends at index 6 of 16 and, as the grid
        // shows the newest first, in row 9, with plain rows above and below it.
        entries.insert(entries.begin() + 3, e);
    }
    add(entries);

    kit::GridView* view = grid->dgListing();
    // Brings the layout up to date before measuring, so the steps below need no validateNow() of
    // their own. It returns the faults as text, and the step's name tells which state caused them.
    auto check = [&](const char* when) {
        stage->validateNow();
        const QStringList faults = testing_support::geometry::cellFaults(*view);
        EXPECT_TRUE(faults.isEmpty()) << when << ":\n" << faults.join(u'\n').toStdString();
        // The rows fill the body: no row is left blank over the whole view.
        if (view->dataProvider()->length() > 1)
            EXPECT_GT(view->lastVisibleRow(), view->firstVisibleRow()) << when;
    };
    // The steps add up: sort, filter, search and row size stay in force until a later step changes
    // them, so the long rows are met in many combinations.
    check("as loaded");
    sortBy(QStringLiteral("Title"));
    check("sorted by title");
    // Rows of very unequal height make the end position hard to work out from an average, and the
    // filter that follows has to leave this place for the top of fewer rows.
    view->set_scrollY(1e9);
    check("sorted, at the end");
    filterBy(QStringLiteral("Vinyl"));
    check("vinyl only");
    search(QStringLiteral("a"));
    check("searched for a");
    filterBy(QStringLiteral("All"));
    check("searched, all types");
    sortBy(QStringLiteral("Date addition"));
    check("store order");
    // The toggle's state and the handler are set separately here, because calling the handler does
    // not go through the button.
    grid->btnShorten()->set_selected(true);
    grid->onShrinkStyleRequest(*std::make_unique<kit::Event>(kit::Button::TRIGGER));
    check("small rows");
    view->set_scrollY(1e9);
    check("small rows, at the end");
    grid->onExpandStyleRequest(*std::make_unique<kit::Event>(kit::Button::TRIGGER));
    check("large rows again");
    // One entry matches, and it may fill the body by itself, so check() passes over its comparison
    // of first and last row.
    search(QStringLiteral("marathon"));
    check("only the long title");
    kit::test::saveScreenshot(*grid, QStringLiteral("collection-grid-long-title"));
}

// "Delete" pressed from the keyboard disables itself; the focus goes to the grid, whose
// current row is the one that followed the deleted one, so the next key acts there.
TEST_F(ListingStockTest, DeleteByTheKeysLeavesTheGridFocusedAtTheNextRow)
{
    open();
    // Added backwards so that the grid, newest first, shows A, B, C, D.
    add({make("D"), make("C"), make("B"), make("A")});
    kit::GridView* rows = grid->dgListing();
    const auto at = [&](int index) {
        const std::any item = rows->dataProvider()->itemAt(index);
        return std::any_cast<Entry>(item)->title();
    };
    ASSERT_EQ(at(1), QStringLiteral("B"));
    // The current row and the ticked entries are separate things: the delete takes the ticked
    // ones, and the focus afterwards goes by the current row. Both are set to B here.
    rows->set_selectedIndex(1);
    tick(std::any_cast<Entry>(rows->dataProvider()->itemAt(1)), true);
    stage->validateNow();
    grid->btnDelete()->btnIcon()->setFocus(Qt::TabFocusReason);
    // Focus may arrive a moment after it is asked for, and a key sent earlier would go to another
    // control.
    ASSERT_TRUE(waitUntil([&] { return grid->btnDelete()->btnIcon()->hasFocus(); }));
    QTest::keyClick(handle, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return grid->currentSelection().empty(); }, 2000));
    stage->validateNow();
    EXPECT_EQ(titles(), QStringList({"A", "C", "D"}));
    EXPECT_EQ(QApplication::focusWidget(), rows) << "the grid, not the first control of the window";
    // The index stays 1 while the row behind it changes: A, B, C, D becomes A, C, D, so row 1 is
    // now C.
    ASSERT_EQ(rows->selectedIndex(), 1);
    EXPECT_EQ(at(1), QStringLiteral("C")) << "the row that followed the deleted one";
}

// Every control of the drawn rows that Tab reaches shows where the keyboard is: its ring,
// or the highlight of a link.
TEST_F(ListingStockTest, EveryStopInTheRowsShowsItsRing)
{
    open();
    add({make("D"), make("C"), make("B"), make("A")});
    kit::GridView* rows = grid->dgListing();
    std::vector<int> tops;
    QStringList unseen;
    // The order also holds the grid itself, which is skipped because its ring is not one of a
    // row's controls.
    for (QWidget* stop : kit::focusOrder(rows)) {
        if (stop == rows)
            continue;
        // The reason matters: the control is told that the focus came by the Tab key, the case in
        // which a ring is wanted.
        stop->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        tops.push_back(stop->mapTo(window.get(), QPoint(0, 0)).y());
        const auto* control = qobject_cast<kit::Control*>(stop);
        const auto* label = qobject_cast<QLabel*>(stop);
        // A link inside a QLabel has no ring; when the keyboard reaches it, its text is selected,
        // so a selection counts as the sign there.
        if (!(control && control->showsFocusRing()) && !(label && label->hasSelectedText()))
            unseen << QString::fromLatin1(stop->metaObject()->className()) + QStringLiteral(" at ") +
                          QString::number(tops.back());
    }
    // Four rows with at least two stops each, the box and the edit button, make 8. Without a lower
    // limit the test would pass with nothing to visit.
    EXPECT_GE(tops.size(), 8u) << "every row has its controls";
    EXPECT_TRUE(unseen.isEmpty()) << unseen.join(QStringLiteral(", ")).toStdString();
}

// With the keyboard on the grid its current row has a line around it that stands out at
// 3:1 from the white rows and the #ECECEC band alike.
TEST_F(ListingStockTest, TheCurrentRowStandsOutWhileTheKeysAreOnTheGrid)
{
    open();
    add({make("C"), make("B"), make("A")});
    kit::GridView* rows = grid->dgListing();
    rows->set_selectedIndex(1);
    rows->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return rows->hasFocus(); }));
    stage->validateNow();
    // The picture's origin lies where the grid's own ring begins, outside its box.
    const QImage shot = kit::test::renderToImage(*rows);
    const QPoint origin = rows->origin();
    // The row's y counts from the top of the grid's body, so the padding and the header's height
    // are added to reach its place in the picture.
    const int top = origin.y() + int(rows->paddingTop() + rows->headerHeight() + rows->cellAt(1)->y());
    const int left = origin.x() + int(rows->paddingLeft());
    // The row's left edge, half way down, and the band beside it in the empty "Notes".
    const QColor line = shot.pixelColor(left + 1, top + int(rows->cellAt(1)->height() / 2));
    // Column 5 is "Notes" in the large set, and these entries have no notes, so the point lies on
    // bare background. The 20 and 8 pixels keep it clear of the line around the row.
    const QColor band = shot.pixelColor(left + int(rows->columnPositions().at(5)) + 20, top + 8);
    EXPECT_EQ(band.rgb() & 0xFFFFFF, 0xECECECu) << "the selected row's own band";
    // Relative luminance as WCAG defines it: each channel is made linear, then weighted. White
    // gives 1 and #ECECEC about 0.84.
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double s) { return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    // The lighter colour goes on top, so the order of the arguments does not matter. White against
    // #ECECEC gives 1.05 / 0.89, about 1.2. For 3:1 the line's luminance may reach about 0.25
    // against the band and 0.30 against white, so the band is the stricter of the two.
    const auto contrast = [&](const QColor& a, const QColor& b) {
        const double la = luminance(a), lb = luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    };
    EXPECT_GE(contrast(line, band), 3.0) << "against the row's band";
    EXPECT_GE(contrast(line, Qt::white), 3.0) << "against a white row";
    kit::test::saveScreenshot(*rows, QStringLiteral("listing-current-row-keys"), testing_support::artefactDir());
}

// The store puts an edited entry back as a new row: coming back from the form, the grid's
// current row is the row that was edited, not none.
TEST_F(ListingStockTest, AnEditedRowIsCurrentWhenTheFormComesBack)
{
    open();
    const auto rows = add({make("C"), make("B"), make("A")});
    kit::GridView* view = grid->dgListing();
    view->set_selectedIndex(1);
    // Held as a shared pointer, so the entry stays alive and can be recognised by address after
    // its row was replaced.
    const Entry edited = std::any_cast<Entry>(view->selectedItem());
    AddEditItemEvent request(AddEditItemEvent::EDIT, edited);
    // The request passes through the grid before the entry is changed and saved, the same order as
    // when the form is opened from a row. Saving first would leave the grid without a request to
    // go by.
    grid->onItemEditRequest(request);
    edited->set_title(QStringLiteral("B, remastered"));
    ASSERT_TRUE(store->editItem(edited));
    stage->validateNow();
    // The index alone would not do, since another entry could have moved into row 1; the next
    // check makes sure that it is the edited one.
    ASSERT_EQ(view->selectedIndex(), 1);
    EXPECT_EQ(std::any_cast<Entry>(view->selectedItem()), edited);
}
