// The user area (tabs, searches, passed-on requests, the reminder timer), the root
// navigator's screens around it, and the user area's looks with a search in force.
#include "views/listing/ListingMain.h"

#include "../../scripts/services/DiscogsStandIn.h"
#include "DocumentClass.h"
#include "Tesmora.h"
#include "app/views/core/PopupFixture.h"
#include "kit/assets/Assets.h"
#include "kit/controls/PopUpListView.h"
#include "kit/controls/ToggleButton.h"
#include "kit/events/KeyboardEvent.h"
#include "kit/events/MouseEvent.h"
#include "kit/lists/GridView.h"
#include "kit/navigation/StackNavigator.h"
#include "kit/navigation/TabBar.h"
#include "kit/testing/Screenshot.h"
#include "platform/FileIO.h"
#include "scripts/data/DataManager.h"
#include "scripts/events/AddEditItemEvent.h"
#include "scripts/events/ApplicationEvent.h"
#include "scripts/events/GlobalEventDispatcher.h"
#include "scripts/events/SearchEvent.h"
#include "scripts/services/CheckKill.h"
#include "scripts/services/DiscogsSearchManager.h"
#include "scripts/utils/AlertManager.h"
#include "scripts/utils/NotificationManager.h"
#include "scripts/vos/TesmoraItem.h"
#include "support/ServiceViews.h"
#include "ui/BorderedThumbnail.h"
#include "ui/SearchTextInput.h"
#include "views/addEdit/AddEditKestoItem.h"
#include "views/core/alerts/NotificationCleaningAlertView.h"
#include "views/intro/Landing.h"
#include "views/listing/ListingDiscog.h"
#include "views/listing/ListingStock.h"
#include "views/listing/UserAreaHeader.h"

#include <QDir>
#include <QElapsedTimer>
#include <algorithm>
#include <QFile>

using namespace tesmora;
using testing_support::waitUntil;

namespace {

// The fixture collection of the X-server test, its local pictures in the copy's storage
// folder and its remote pictures pointing nowhere.
void copyFixtureStorage(const QString& storage)
{
    const QString from = testing_support::testData(QStringLiteral("listing-storage"));
    QDir().mkpath(storage + QStringLiteral("/#data"));
    QDir().mkpath(storage + QStringLiteral("/#assets/thumb"));
    QString saves = QString::fromUtf8(platform::readFile(from + QStringLiteral("/#data/saves.json")));
    // saves.json holds the marks {storage} and {base} where a run's own values belong. {storage}
    // becomes the test's folder, so the paths of local pictures lead to the files copied below,
    // and the screenshot test can tell these pictures by that prefix.
    saves.replace(QStringLiteral("{storage}"), storage);
    saves.replace(QStringLiteral("{base}"), QStringLiteral("https://127.0.0.1:9"));
    platform::writeTextAtomic(storage + QStringLiteral("/#data/saves.json"), saves);
    for (const QString& name : QDir(from + QStringLiteral("/#assets/thumb")).entryList(QDir::Files))
        QFile::copy(from + QStringLiteral("/#assets/thumb/") + name, storage + QStringLiteral("/#assets/thumb/") + name);
}

// Gives each test its own store, search and alert manager over a fresh copy of the fixture files.
// The view is not made by the constructor but by build(), so that a test can first put data in
// place that the view looks at while it is built, such as a due reminder.
struct UserAreaTest : test::PopupFixture {
    static void SetUpTestSuite()
    {
        kit::Assets::init(QStringLiteral(TESMORA_SOURCE_DIR "/assets/"));
        // The process's own search first: the test's must not become it.
        DiscogsSearchManager::getInstance();
    }
    UserAreaTest()
    {
        // The files have to be in place before the store and the alert manager are handed the
        // folder, and before loadAlerts() runs.
        copyFixtureStorage(storage);
        store = std::make_unique<DataManager>(storage);
        search = std::make_unique<DiscogsSearchManager>();
        alerts = std::make_unique<AlertManager>(store.get(), storage);
        // The maker decides which view a reminder gets. DueRemindersShowOnceFourSecondsLater
        // counts views of this very class below the notifications container, so another class here
        // would make it find none.
        alerts->setCardMaker([](AlertManager& own) { return new NotificationCleaningAlertView(&own); });
        alerts->loadAlerts();
        notifications = new kit::LayoutGroup;
        NotificationManager::getInstance()->set_rootContainer(notifications);
        testing_support::giveToastsTheirView();
    }
    ~UserAreaTest() override
    {
        // A test that never called build() has no view. Otherwise the view goes first, while the
        // store, search and alert manager whose pointers it was given still exist: members are
        // destroyed after this body has run.
        if (view) {
            top->removeChild(view);
            delete view;
        }
        delete notifications;
    }
    ListingMain* build()
    {
        view = new ListingMain(store.get(), search.get(), alerts.get(), GlobalEventDispatcher::getInstance());
        // The width is the number that the first test measures the header and the sections area
        // against. The layout is brought up to date before the view is returned, so callers can
        // read sizes and flags at once.
        view->setSize(1300, 876);
        top->addChild(view);
        stage->validateNow();
        return view;
    }
    // The collection as the grid's load brings it.
    void loadNow()
    {
        // The load ends some time after this call returns, hence the wait on isLoading(). A failed
        // ASSERT leaves this helper and not the test that called it, so the test's own checks
        // still run afterwards.
        store->loadCollection();
        ASSERT_TRUE(waitUntil([&] { return !store->isLoading(); }));
        stage->validateNow();
    }
    // Searches as a user would: choose the scope, type, press Enter (key code 13). Scope 0 is the
    // collection and 1 is Discogs. The key event goes straight to the text box, so the box needs
    // no keyboard focus.
    void enter(const QString& text, int scope)
    {
        view->header()->ddlSearchType()->set_selectedIndex(scope);
        view->header()->txtSearch()->set_text(text);
        kit::KeyboardEvent down(kit::KeyboardEvent::KEY_DOWN, 13);
        view->header()->txtSearch()->dispatchEvent(down);
        stage->validateNow();
    }
    // Counts the rows that pass the type filter and the search, not the rows drawn on the screen:
    // 40 for the whole fixture collection, 4 once "beat" is searched for.
    int shownRows() const { return view->listingLocal()->dgListing()->dataProvider()->length(); }

    std::unique_ptr<DataManager> store;
    std::unique_ptr<DiscogsSearchManager> search;
    std::unique_ptr<AlertManager> alerts;
    kit::LayoutGroup* notifications = nullptr;
    ListingMain* view = nullptr;
};

TEST_F(UserAreaTest, TabsShowOneGridAndTheHiddenOneTakesNoRoom)
{
    build();
    EXPECT_EQ(view->rootTabBar()->selectedIndex(), 0);
    EXPECT_TRUE(view->listingLocal()->visible());
    EXPECT_FALSE(view->listingDiscog()->visible());
    // Both flags matter: visible() hides the grid, while includeInLayout() is what gives up its
    // room. With the first alone the shown grid could be left with part of the height.
    EXPECT_FALSE(view->listingDiscog()->includeInLayout());
    view->rootTabBar()->set_selectedIndex(1);
    stage->validateNow();
    EXPECT_FALSE(view->listingLocal()->visible());
    EXPECT_FALSE(view->listingLocal()->includeInLayout());
    EXPECT_TRUE(view->listingDiscog()->visible());
    EXPECT_TRUE(view->listingDiscog()->includeInLayout());
    EXPECT_GT(view->listingDiscog()->height(), 600) << "it fills the sections area";
    view->rootTabBar()->set_selectedIndex(0);
    stage->validateNow();
    EXPECT_TRUE(view->listingLocal()->visible());
    EXPECT_FALSE(view->listingDiscog()->includeInLayout());
    EXPECT_DOUBLE_EQ(view->header()->width(), 1300);
    // The sections area takes 95 % of the view: 1300 * 0.95 = 1235, with one pixel allowed for
    // rounding.
    EXPECT_NEAR(view->rootTabBar()->parent()->width(), 1300 * 0.95, 1);
}

TEST_F(UserAreaTest, SearchesFilterTheCollectionOnlyInTheirScope)
{
    build();
    loadNow();
    const int all = shownRows();
    ASSERT_EQ(all, 40);
    // The spaces around the word check that the text is trimmed before it becomes the search; the
    // four titles found also show that case is ignored and that a match may lie inside a word.
    enter(QStringLiteral("  beat  "), 0);
    EXPECT_EQ(view->listingLocal()->currentSearch(), std::optional<QString>(QStringLiteral("beat")));
    EXPECT_EQ(shownRows(), 4) << "Heartbeat Sessions, BEAT BOX, Offbeat, Imported Heartbeat";
    enter(QStringLiteral("Harbour"), 1);
    EXPECT_EQ(view->listingLocal()->currentSearch(), std::optional<QString>(QStringLiteral("beat")))
        << "a Discogs search leaves the collection's filter";
    EXPECT_EQ(view->rootTabBar()->selectedIndex(), 0) << "and the tab";
}

// "Remove search" empties the box that shows the search, so that box and grid agree; a
// Discogs query in the box is no search of the grid's and stays.
TEST_F(UserAreaTest, RemoveSearchEmptiesTheBoxThatShowsIt)
{
    build();
    loadNow();
    // Sends the click straight to the label, so no mouse position is involved. The second argument
    // makes the event bubble, as a real click does.
    const auto removeSearch = [this] {
        kit::Event clicked(kit::MouseEvent::CLICK, true);
        view->listingLocal()->lblRemoveSearch()->dispatchEvent(clicked);
        stage->validateNow();
    };
    enter(QStringLiteral("  beat  "), 0);
    ASSERT_EQ(shownRows(), 4);
    removeSearch();
    EXPECT_EQ(shownRows(), 40);
    EXPECT_EQ(view->header()->txtSearch()->text(), QString()) << "the box no longer shows the removed search";

    enter(QStringLiteral("beat"), 0);
    // Now the box and the grid differ on purpose: the grid is still filtered by "beat" while the
    // box holds a query for Discogs. Removing the search must bring back the 40 rows and leave the
    // box alone.
    enter(QStringLiteral("Harbour"), 1);
    removeSearch();
    EXPECT_EQ(shownRows(), 40);
    EXPECT_EQ(view->header()->txtSearch()->text(), QStringLiteral("Harbour")) << "the Discogs query stays";
}

TEST_F(UserAreaTest, SortTypeAndSearchHoldAcrossAReload)
{
    build();
    loadNow();
    ListingStock* grid = view->listingLocal();
    grid->ddlSort()->set_selectedIndex(1);   // "Title"
    grid->ddlFilter()->set_selectedIndex(1); // "Vinyl"
    // A search that keeps some rows but not the whole 40, as the two ASSERTs below make sure.
    // Otherwise a filter lost in the reload would go unnoticed.
    enter(QStringLiteral("a"), 0);
    const auto titles = [&] {
        QStringList shown;
        const auto& rows = *grid->dgListing()->dataProvider();
        for (int i = 0; i < rows.length(); ++i)
            shown << std::any_cast<std::shared_ptr<TesmoraItem>>(rows.itemAt(i))->title();
        return shown;
    };
    const QStringList before = titles();
    ASSERT_FALSE(before.isEmpty());
    ASSERT_LT(before.size(), 40);
    // QString's own comparison goes by character code, so capitals come before small letters. The
    // grid's order by title has to agree with that, not with a dictionary's order.
    QStringList sorted = before;
    std::stable_sort(sorted.begin(), sorted.end());
    EXPECT_EQ(before, sorted) << "by title";
    loadNow();
    EXPECT_EQ(titles(), before) << "the same rows in the same order after the reload";
    EXPECT_EQ(grid->ddlSort()->selectedIndex(), 1);
    EXPECT_EQ(grid->ddlFilter()->selectedIndex(), 1);
    EXPECT_EQ(grid->currentSearch(), std::optional<QString>(QStringLiteral("a")));
}

TEST_F(UserAreaTest, AddAndEditRequestsPassOnAsTheSameObject)
{
    build();
    // Keeping bare addresses is fine here because the three events are locals of this test and
    // outlive the comparisons.
    std::vector<const kit::Event*> heard;
    // ADD_DISCOGS is listened for as well, to show that it does not arrive: three requests are
    // sent from the collection grid and two are heard. Comparing addresses proves that the view
    // passes on the very event and not a copy.
    for (const QString& type : {AddEditItemEvent::ADD_NEW, AddEditItemEvent::EDIT, AddEditItemEvent::ADD_DISCOGS})
        view->addEventListener(type, [&](kit::Event& e) { heard.push_back(&e); });
    AddEditItemEvent add(AddEditItemEvent::ADD_NEW, nullptr);
    view->listingLocal()->dispatchEvent(add);
    auto entry = std::make_shared<TesmoraItem>();
    AddEditItemEvent edit(AddEditItemEvent::EDIT, entry);
    view->listingLocal()->dispatchEvent(edit);
    AddEditItemEvent discogs(AddEditItemEvent::ADD_DISCOGS, nullptr);
    view->listingLocal()->dispatchEvent(discogs);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0], &add);
    EXPECT_EQ(heard[1], &edit);
}

TEST_F(UserAreaTest, NoReminderDueStartsNoTimer)
{
    build();
    EXPECT_FALSE(view->reminderTimer());
}

TEST_F(UserAreaTest, DueRemindersShowOnceFourSecondsLater)
{
    loadNow();
    // The alert is saved before build(), because the view has already decided about its timer when
    // build() returns. A date in 2020 is long past and therefore due; the id comes from a loaded
    // entry, which is why the collection is loaded first.
    alerts->saveAlert(QStringLiteral("2020-01-01 00:00:00"), store->getCollection()->get(0)->id());
    ASSERT_EQ(alerts->getAlertCount(), 1);
    // Started before the view exists, so the measured time covers the whole delay. Started after
    // build(), it could read a little under 4000 ms although the timer had kept to its time.
    QElapsedTimer sinceBuild;
    sinceBuild.start();
    build();
    EXPECT_TRUE(view->reminderTimer());
    // Changing the tab during the wait must neither cancel the reminder nor bring a second one.
    view->rootTabBar()->set_selectedIndex(1);
    const auto reminders = [&] { return notifications->findChildren<NotificationCleaningAlertView*>().size(); };
    ASSERT_TRUE(waitUntil([&] { return reminders() == 1; }, 8000));
    EXPECT_GE(sinceBuild.elapsed(), 4000) << "not before four seconds";
    // A condition that is never met turns waitUntil into a plain pause of 300 ms, in which a
    // second reminder would have time to appear.
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(reminders(), 1) << "once";
}

TEST_F(UserAreaTest, ScreenshotsInLargeAndSmallRowsWithASearch)
{
    build();
    loadNow();
    enter(QStringLiteral("a"), 0);
    ASSERT_LT(shownRows(), 40);
    stage->validateNow();
    // The local pictures on show are the files in the storage folder, found and drawn.
    const auto localThumbs = [&] {
        // Picks the thumbnails whose picture lies in the storage folder. The remote ones cannot
        // load, so waiting for them would run into the time limit. The list is made anew at each
        // poll, as the grid may have replaced its cells meanwhile.
        QList<BorderedThumbnail*> local;
        for (BorderedThumbnail* thumb : view->listingLocal()->dgListing()->findChildren<BorderedThumbnail*>()) {
            if (thumb->currentUrl().startsWith(storage + QStringLiteral("/#assets/thumb/")))
                local.push_back(thumb);
        }
        return local;
    };
    // Without this check an empty list would pass the wait below, since all_of is true when there
    // is nothing to test.
    ASSERT_FALSE(localThumbs().isEmpty());
    EXPECT_TRUE(waitUntil([&] {
        const auto local = localThumbs();
        return std::all_of(local.begin(), local.end(),
                           [](BorderedThumbnail* t) { return t->loadState() == BorderedThumbnail::STATE_LOADED; });
    }));
    waitUntil([] { return false; }, 300);
    stage->validateNow();
    kit::test::saveScreenshot(*view, QStringLiteral("listing-user-area-large-search"));
    kit::Event shrink(kit::Event::CHANGE);
    view->listingLocal()->onShrinkStyleRequest(shrink);
    stage->validateNow();
    waitUntil([] { return false; }, 300);
    stage->validateNow();
    EXPECT_FALSE(view->listingLocal()->isLargeStyle());
    kit::test::saveScreenshot(*view, QStringLiteral("listing-user-area-small-search"));
    EXPECT_EQ(view->listingLocal()->currentSearch(), std::optional<QString>(QStringLiteral("a")));
}

// The root navigator around the user area.
struct RootNavigatorTest : test::ShellFixture {
    RootNavigatorTest()
    {
        // The connectivity check is static and would stay in force for later tests, so the
        // destructor takes it back. The shared AlertManager is pointed at this test's folder to
        // keep it away from other data.
        CheckKill::setConnectivityCheck([] { return false; });
        AlertManager::getInstance()->setStoragePath(storage + QStringLiteral("/#data/alerts.json"));
    }
    ~RootNavigatorTest() override { CheckKill::setConnectivityCheck(nullptr); }
    kit::DisplayObject* active() const { return root->navigator->activeItemView(); }
    DocumentClass* root = nullptr;
};

TEST_F(RootNavigatorTest, LandingThenUserAreaThenFormsAndBackToTheSameUserArea)
{
    root = new DocumentClass(stage, *stores);
    stage->validateNow();
    ASSERT_NE(dynamic_cast<Landing*>(active()), nullptr) << "landing first";
    ASSERT_NE(root->listing, nullptr);

    ApplicationEvent loggedIn(ApplicationEvent::LOGGED_IN);
    active()->dispatchEvent(loggedIn);
    stage->validateNow();
    ASSERT_EQ(active(), root->listing);

    ListingMain* listing = root->listing;
    // Tab and sort are changed from their defaults before the user area is left. They are read
    // again after two trips to the form, where a rebuilt user area would show index 0 for both.
    listing->rootTabBar()->set_selectedIndex(1);
    listing->listingLocal()->ddlSort()->set_selectedIndex(1);
    stage->validateNow();

    AddEditItemEvent add(AddEditItemEvent::ADD_NEW, nullptr);
    listing->listingLocal()->dispatchEvent(add);
    stage->validateNow();
    auto* form = dynamic_cast<AddEditKestoItem*>(active());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->editingItem(), nullptr);
    EXPECT_EQ(root->navigator->stackSize(), 3) << "landing, user area, form";

    kit::Event complete(kit::Event::COMPLETE);
    // The first form is left by its COMPLETE event and the second by onCancelForm(); both ways
    // have to lead back to the same ListingMain object, compared by address.
    form->dispatchEvent(complete);
    stage->validateNow();
    ASSERT_EQ(active(), listing) << "the same user area";

    auto entry = std::make_shared<TesmoraItem>();
    entry->set_title(QStringLiteral("Heartbeat Sessions"));
    AddEditItemEvent edit(AddEditItemEvent::EDIT, entry);
    listing->listingLocal()->dispatchEvent(edit);
    stage->validateNow();
    form = dynamic_cast<AddEditKestoItem*>(active());
    ASSERT_NE(form, nullptr);
    // Compared as shared pointers: the form works on the very entry that the request carried.
    EXPECT_EQ(form->editingItem(), entry);
    form->onCancelForm(complete);
    stage->validateNow();
    ASSERT_EQ(active(), listing);
    EXPECT_EQ(listing->rootTabBar()->selectedIndex(), 1) << "tab unchanged";
    EXPECT_TRUE(listing->listingDiscog()->visible());
    EXPECT_EQ(listing->listingLocal()->ddlSort()->selectedIndex(), 1) << "sort unchanged";
}

} // namespace
